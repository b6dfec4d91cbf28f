// Stores for the tests that only read the sample: made, filled and destroyed in store_fixture.cpp,
// so that such a test reads through its Sample and needs nothing of the store's own header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/tdatetime.h"
#include "population/sample.h"
#include "population/settings.h"

namespace duz::test {

struct StoreDelete {
  void operator()(Store* s) const;
};
using StorePtr = std::unique_ptr<Store, StoreDelete>;

// An empty store of the given capacities.
StorePtr new_store(int32_t persons, int32_t houses);

// A store of the given capacities started as the program starts (start_up: the dictionaries of
// `dict`, the word tables, Today, the generator seeded) on a clock fixed at `now` and `seed`; a
// failed start stops the test with the reason.
StorePtr started_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed = 0,
                       const std::filesystem::path& dict = DUZ_DICT_DIR);

using TypedBox = std::pair<Box, std::string>;

// A started store (as above) holding the sample of one whole run (create_sample) on the same
// clock, the boxes as the windows start with the given texts typed in.
StorePtr made_store(int32_t persons, int32_t houses, TDateTime now, uint64_t seed,
                    std::initializer_list<TypedBox> typed = {}, const std::filesystem::path& dict = DUZ_DICT_DIR);

}  // namespace duz::test
