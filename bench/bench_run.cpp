// The complete create-sample operation, stage by stage: the generation run (founding and branch
// stages with their end-of-stage checks), the posthumous names and the natal-house links, for the
// default settings and for settings that fill the person table.
//
// At full capacity every iteration starts on a fresh store, as the batch tool does, and then
// measures the floor: the time to write the person table once on fresh pages, in a process of its
// own started while the run's tables are still held, so that neither the run nor the floor writes
// on pages the other has freed (the kernel hands those out several times faster). Each stage is
// reported in seconds and as a ratio to that floor (`*_x`), so the figures that matter read the
// same on any machine. The argument is the number of threads for the
// natal lookups (0: one per hardware thread).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "generation/kaimyou.h"
#include "generation/natal.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "platform/lazy_array.h"
#include "population/dictionaries.h"
#include "population/store.h"
#include "bench_store.h"

using namespace duz;

namespace {

using bench::shared_store;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double peak_megabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Writes every record of a fresh person table of the shipped capacity once, front to back, and
// gives the seconds it took (the mapping and unmapping excluded).
double write_table_once(int32_t capacity) {
  LazyArray<TDateRec2> table(static_cast<std::size_t>(capacity) + 1);
  TDateRec2 record{};
  record.house = 1;
  record.birth = 1;
  const auto t0 = Clock::now();
  for (std::size_t i = 1; i < table.size(); ++i) {
    record.house = static_cast<int32_t>(i);
    std::memcpy(static_cast<void*>(&table[i]), &record, sizeof record);
  }
  benchmark::DoNotOptimize(table.data());
  benchmark::ClobberMemory();
  return seconds_since(t0);
}

// write_table_once in a child process: its own address space, nothing freed in it before. Gives
// 0 when the child cannot be started or fails.
double write_table_once_in_child(int32_t capacity) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const double seconds = write_table_once(capacity);
    const bool sent = write(fds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  double seconds = 0;
  if (child < 0 || read(fds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) seconds = 0;
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return seconds;
}

std::unique_ptr<Store> fresh_store() {
  const Store& loaded = shared_store();
  auto s = std::make_unique<Store>();
  s->dict = loaded.dict;
  s->fill_word_tables();
  s->Today = loaded.Today;
  return s;
}

struct Stages {
  double floor = 0, clear = 0, run = 0, kai_saku = 0, natal = 0, persons = 0, houses = 0, redone = 0, queries = 0,
         sequential_tails = 0;
  double total() const { return clear + run + kai_saku + natal; }
};

// One create-sample operation (the steps of create_sample, timed apart) on s.
void operate(Store& s, int32_t founders, int32_t start_year, uint64_t seed, unsigned threads, Stages& t) {
  BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
  boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = std::to_string(founders);
  boxes[static_cast<std::size_t>(Box::StartYear)] = std::to_string(start_year);
  FixedClock clock(s.Today, seed);
  RunHost host;
  auto t0 = Clock::now();
  for (int32_t k = 1; k <= s.PersonCount - 1; ++k) {
    TDateRec2& p = s.Persons[k];
    p.away = 0;
    p.natal_house = 0;
    p.went_to = 0;
    p.natal_person = 0;
  }
  t.clear += seconds_since(t0);
  t0 = Clock::now();
  benchmark::DoNotOptimize(make_sample(s, host, boxes, clock));
  t.run += seconds_since(t0);
  t0 = Clock::now();
  kai_saku(s);
  t.kai_saku += seconds_since(t0);
  t0 = Clock::now();
  const NatalPassCounts counts = link_natal_houses(s, nullptr, threads);
  t.natal += seconds_since(t0);
  t.persons += s.PersonCount - 1;
  t.houses += s.HouseCount;
  t.redone += static_cast<double>(counts.redone);
  t.queries += static_cast<double>(counts.queries);
  t.sequential_tails += counts.sequential_tail;
}

void report(benchmark::State& state, const Stages& t) {
  const double n = static_cast<double>(state.iterations());
  state.counters["persons"] = t.persons / n;
  state.counters["houses"] = t.houses / n;
  state.counters["run_s"] = t.run / n;
  state.counters["kai_saku_s"] = t.kai_saku / n;
  state.counters["natal_s"] = t.natal / n;
  state.counters["total_s"] = t.total() / n;
  state.counters["natal_redone_pct"] = t.queries > 0 ? 100 * t.redone / t.queries : 0;
  state.counters["natal_sequential_tails"] = t.sequential_tails;
  state.counters["peak_MB"] = peak_megabytes();
  if (t.floor > 0) {
    state.counters["floor_s"] = t.floor / n;
    state.counters["run_x"] = t.run / t.floor;
    state.counters["kai_saku_x"] = t.kai_saku / t.floor;
    state.counters["natal_x"] = t.natal / t.floor;
    state.counters["total_x"] = t.total() / t.floor;
  }
}

// The floor alone, iteration after iteration (the first on fresh pages, the others mostly on
// pages just freed).
void BM_WriteTableOnce(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(write_table_once(kPersonCapacity));
}
BENCHMARK(BM_WriteTableOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_CreateSampleDefault(benchmark::State& state) {
  Store& s = shared_store();
  Stages t;
  uint64_t seed = 1;
  for (auto _ : state) operate(s, 10, 1800, seed++, static_cast<unsigned>(state.range(0)), t);
  report(state, t);
}
BENCHMARK(BM_CreateSampleDefault)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 founding houses from 1450 fill the person table (5 537 826 persons).
void BM_CreateSampleFull(benchmark::State& state) {
  Stages t;
  uint64_t seed = 21;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = fresh_store();
    state.ResumeTiming();
    operate(*s, 100, 1450, seed++, static_cast<unsigned>(state.range(0)), t);
    state.PauseTiming();
    const double floor = write_table_once_in_child(s->person_capacity());
    if (floor <= 0) state.SkipWithError("the floor's process failed");
    t.floor += floor;
    s.reset();
    state.ResumeTiming();
  }
  report(state, t);
}
// One iteration: the kernel hands out pages that a process has just freed much faster than
// fresh ones, and a second iteration would run on the first one's, so a figure that holds is one
// iteration per process, repeated by running the program again (e.g. --benchmark_filter=Full/0,
// five times).
BENCHMARK(BM_CreateSampleFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
