#include "store_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "population/startup.h"
#include "population/store.h"

namespace duz::test {

namespace {

// Neither framework's failure macros serve both kinds of test here: a store that cannot start
// makes every check after it meaningless, so the test stops with the reason.
[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "store fixture: %s\n", message.c_str());
  std::abort();
}

}  // namespace

StorePtr started_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed,
                       const std::filesystem::path& dict) {
  StorePtr s = new_store(persons, houses);
  FixedClock clock(now, seed);
  const LoadResult r = start_up(*s, dict, clock);
  if (!r.ok) stop(r.message);
  return s;
}

StorePtr made_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed,
                    std::initializer_list<TypedBox> typed, const std::filesystem::path& dict) {
  StorePtr s = started_store(persons, houses, now, seed, dict);
  BoxTexts boxes = initial_box_texts(s->dict.SurnameAvailable);
  for (const TypedBox& t : typed) boxes[static_cast<std::size_t>(t.first)] = t.second;
  FixedClock clock(now, seed);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  return s;
}

}  // namespace duz::test
