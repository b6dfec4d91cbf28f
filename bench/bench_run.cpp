// The complete create-sample operation, stage by stage: the generation run (founding and branch
// stages with their end-of-stage checks), the posthumous names and the natal-house links, for the
// default settings and for settings that fill the person table. Reports persons per second for
// each stage and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "generation/kaimyou.h"
#include "generation/natal.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "population/dictionaries.h"
#include "population/store.h"
#include "bench_store.h"

using namespace duz;

namespace {

using bench::shared_store;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double peak_megabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// One create-sample operation per iteration, with the stages timed apart.
void run_operation(benchmark::State& state, int32_t founders, int32_t start_year) {
  Store& s = shared_store();
  uint64_t seed = 1;
  double run_s = 0, kaimyou_s = 0, natal_s = 0, persons = 0, houses = 0;
  for (auto _ : state) {
    BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = std::to_string(founders);
    boxes[static_cast<std::size_t>(Box::StartYear)] = std::to_string(start_year);
    FixedClock clock(s.Today, seed++);
    RunHost host;
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(make_sample(s, host, boxes, clock));
    run_s += seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kai_saku(s);
    kaimyou_s += seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    link_natal_houses(s);
    natal_s += seconds_since(t0);
    persons += s.PersonCount - 1;
    houses += s.HouseCount;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["persons"] = persons / n;
  state.counters["houses"] = houses / n;
  state.counters["run_s"] = run_s / n;
  state.counters["kai_saku_s"] = kaimyou_s / n;
  state.counters["natal_s"] = natal_s / n;
  state.counters["run_persons_per_s"] = persons / run_s;
  state.counters["kai_saku_persons_per_s"] = persons / kaimyou_s;
  state.counters["natal_persons_per_s"] = persons / natal_s;
  state.counters["peak_MB"] = peak_megabytes();
}

void BM_CreateSampleDefault(benchmark::State& state) { run_operation(state, 10, 1800); }
BENCHMARK(BM_CreateSampleDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 founding houses from 1500 fill the person table.
void BM_CreateSampleFull(benchmark::State& state) { run_operation(state, 100, 1500); }
BENCHMARK(BM_CreateSampleFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
