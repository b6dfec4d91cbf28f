// The founding stage at its largest: 5 109 founding houses from 1800 with the default settings,
// reported as persons made per second; and the name check of one large house, through its cache
// and by reading the house's records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "bench_store.h"
#include "generation/founding.h"
#include "generation/given_names.h"
#include "generation/spouses.h"
#include "platform/clock.h"
#include "population/dictionaries.h"
#include "population/store.h"

using namespace duz;

namespace {

using bench::shared_store;

void prepare_run(Store& s, int32_t founders, uint64_t seed) {
  BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
  boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = std::to_string(founders);
  FixedClock clock(s.Today, seed);
  make_shoki(s, boxes, clock);
}

void BM_FoundingStage(benchmark::State& state) {
  Store& s = shared_store();
  int64_t persons = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    prepare_run(s, 5109, seed++);
    state.ResumeTiming();
    RunHost host;
    benchmark::DoNotOptimize(founding_stage(s, host));
    persons += s.PersonCount - 1;
  }
  state.counters["persons"] = benchmark::Counter(static_cast<double>(persons) / static_cast<double>(state.iterations()));
  state.counters["persons_per_second"] = benchmark::Counter(static_cast<double>(persons), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FoundingStage)->Unit(benchmark::kMillisecond)->UseRealTime();

// One house of many records, all in one closed block, and a name it does not hold.
Store& large_house() {
  Store& s = shared_store();
  prepare_run(s, 1, 7);
  const int32_t n = static_cast<int32_t>(3000);
  const SjisText<8>* names = s.dict.given_names(4);
  for (int32_t i = 1; i <= n; ++i) s.Persons[i].name = names[i % s.dict.DictCount[4]].view();
  s.Houses[1].block_starts = {1};
  s.Houses[1].block_ends = {n};
  s.PersonCount = n + 1;
  s.HouseCount = 1;
  return s;
}

void BM_NameCheck(benchmark::State& state) {
  Store& s = large_house();
  const bool scan = state.range(0) == 1;
  int64_t found = 0;
  for (auto _ : state) {
    found += scan ? ck_doumei_scan(s, 1, "x") : ck_doumei(s, 1, "x");
  }
  benchmark::DoNotOptimize(found);
  state.SetLabel(scan ? "reading the records" : "house cache");
}
BENCHMARK(BM_NameCheck)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
