// The house chart text of the largest line of a full-capacity sample (100 founding houses from
// 1500, the create-sample operation with natal links), against one plain pass over the person
// table, the unit of the scans the text would need without the per-house indexes (one per house
// of the line, and one per house for every natal and went-to record).
#include <benchmark/benchmark.h>

#include "bench_store.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "chartlink/chart_text.h"
#include "generation/branches.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "population/settings.h"

using namespace duz;

namespace {

struct LargestLine {
  int32_t root = 0;
  int32_t houses = 0;
};

// The sample, made once, and the founding house with the most houses below it.
LargestLine& sample() {
  static LargestLine line = [] {
    Store& s = bench::shared_store();
    BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1500";
    FixedClock clock(s.Today, 1);
    RunHost host;
    create_sample(s, host, boxes, clock);
    LargestLine l;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      if (s.Houses[static_cast<std::size_t>(h)].main_house != 0) continue;
      const int32_t n = bunnke_count(s, h);
      if (n > l.houses) l = {h, n};
    }
    std::cerr << "sample: " << s.PersonCount - 1 << " persons, " << s.HouseCount << " houses; largest line: house "
              << l.root << " with " << l.houses << " branch houses\n";
    return l;
  }();
  return line;
}

void BM_ChartTextOfTheLargestLine(benchmark::State& state) {
  Store& s = bench::shared_store();
  const LargestLine& l = sample();
  ChartText t;
  for (auto _ : state) {
    t = build_chart_text(s, l.root);
    benchmark::DoNotOptimize(t.document.data());
  }
  state.counters["houses"] = l.houses + 1;
  state.counters["elements"] = t.element_count;
  state.counters["bytes"] = static_cast<double>(t.document.size());
  state.counters["refused"] = t.status == ChartText::Status::too_large ? 1 : 0;
}
BENCHMARK(BM_ChartTextOfTheLargestLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass over every person in use, as each scan of the plain walk makes.
void BM_OnePersonTablePass(benchmark::State& state) {
  Store& s = bench::shared_store();
  const LargestLine& l = sample();
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t p = 1; p < s.PersonCount; ++p) n += s.Persons[p].house == l.root;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_OnePersonTablePass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
