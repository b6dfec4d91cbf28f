// The death register and the memorial list on a sample that fills the person table (100 founding
// houses from 1500): taking the register in death order (what opening the register window does),
// putting it in house order, the memorial services of a year, and writing the register's file.
// Reports persons entered per second; the reference is one plain pass over the person table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_store.h"
#include "export/register_csv.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "population/death_register.h"
#include "population/store.h"

using namespace duz;

namespace {

// The full sample, generated once for the whole program.
Store& full_sample() {
  static Store& s = [&]() -> Store& {
    Store& st = bench::shared_store();
    BoxTexts boxes = initial_box_texts(st.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1500";
    FixedClock clock(st.Today, 1);
    RunHost host;
    create_sample(st, host, boxes, clock);
    return st;
  }();
  return s;
}

void report(benchmark::State& state, std::size_t entered) {
  const Store& s = full_sample();
  state.counters["persons"] = static_cast<double>(s.PersonCount - 1);
  state.counters["entered"] = static_cast<double>(entered);
  state.counters["entered_per_s"] =
      benchmark::Counter(static_cast<double>(entered), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: one pass reading every person's death date.
void BM_ScanPersons(benchmark::State& state) {
  const Store& s = full_sample();
  for (auto _ : state) {
    std::size_t dead = 0;
    for (int32_t p = 1; p < s.PersonCount; ++p) dead += s.Persons[p].death <= s.Today;
    benchmark::DoNotOptimize(dead);
  }
  report(state, death_register(s, RegisterOrder::by_death).size());
}

void BM_RegisterByDeath(benchmark::State& state) {
  const Store& s = full_sample();
  std::size_t n = 0;
  for (auto _ : state) {
    const std::vector<int32_t> r = death_register(s, RegisterOrder::by_death);
    n = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  report(state, n);
}

void BM_ResortByHouse(benchmark::State& state) {
  const Store& s = full_sample();
  const std::vector<int32_t> by_death = death_register(s, RegisterOrder::by_death);
  for (auto _ : state) {
    std::vector<int32_t> r = by_death;
    sort_register(s, r, RegisterOrder::by_house);
    benchmark::DoNotOptimize(r.data());
  }
  report(state, by_death.size());
}

void BM_MemorialsOfYear(benchmark::State& state) {
  const Store& s = full_sample();
  const std::vector<int32_t> reg = death_register(s, RegisterOrder::by_death);
  std::size_t n = 0;
  for (auto _ : state) {
    const std::vector<Memorial> m = memorials_of_year(s, reg, 2026);
    n = m.size();
    benchmark::DoNotOptimize(m.data());
  }
  state.counters["memorials"] = static_cast<double>(n);
  report(state, reg.size());
}

void BM_WriteRegisterCsv(benchmark::State& state) {
  const Store& s = full_sample();
  const std::vector<int32_t> reg = death_register(s, RegisterOrder::by_death);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("duz-bench-register-" + std::to_string(::getpid()) + ".csv");
  for (auto _ : state) {
    const WriteResult r = write_register_csv(s, reg, file);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
  report(state, reg.size());
}

}  // namespace

BENCHMARK(BM_ScanPersons)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RegisterByDeath)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ResortByHouse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MemorialsOfYear)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteRegisterCsv)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
