// The sample leaving the program, on a generated sample that fills the person table (100 founding
// houses from 1450): the SQLite database against the CSV pair written from the same store, the
// largest line as GEDCOM against writing its bytes alone, the grouping of records into persons, and
// the statistics series.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "bench_store.h"
#include "generation/run.h"
#include "generation/statistics.h"
#include "platform/file_io.h"
#include "export/csv.h"
#include "export/gedcom_export.h"
#include "population/same_person.h"
#include "population/settings.h"
#include "export/sqlite_export.h"

using namespace duz;
namespace fs = std::filesystem;

namespace {

// Times the ways a generated sample is written or evaluated, all on one store that full_sample()
// fills on first use, ahead of the timed loops. The writers put their files into a temporary
// folder that out_dir() creates once, and the file sizes are read back from there after the loop.
// main() removes the folder when the last benchmark is done.
Store& full_sample() {
  // The return type has to be spelled out: without it the lambda would return a Store by value,
  // which cannot bind to this reference.
  static Store& s = [] () -> Store& {
    Store& st = bench::shared_store();
    BoxTexts boxes = initial_box_texts(st.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1450";
    // A fixed date and seed make the sample the same on each run, so timings can be compared.
    FixedClock clock(st.Today, 1);
    RunHost host;
    create_sample(st, host, boxes, clock);
    std::cerr << "sample: " << st.PersonCount - 1 << " persons, " << st.HouseCount << " houses\n";
    return st;
  }();
  return s;
}

fs::path out_dir() {
  static const fs::path dir = [] {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/duz-bench-export-XXXXXX";
    return fs::path(mkdtemp(tmpl));
  }();
  return dir;
}

void BM_WriteSqlite(benchmark::State& state) {
  const Store& s = full_sample();
  for (auto _ : state) {
    const WriteResult r = write_sample_sqlite(s, out_dir() / "sample.db");
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.counters["persons"] = s.PersonCount - 1;
  state.counters["MB"] = static_cast<double>(fs::file_size(out_dir() / "sample.db")) / 1e6;
}
BENCHMARK(BM_WriteSqlite)->Unit(benchmark::kSecond)->Iterations(2);

void BM_WriteCsvReference(benchmark::State& state) {
  const Store& s = full_sample();
  for (auto _ : state) {
    const WriteResult r = write_sample_csv(s, out_dir());
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_WriteCsvReference)->Unit(benchmark::kSecond)->Iterations(2);

// The founding house whose line holds the most records.
int32_t largest_line(const Store& s) {
  // House 1 is the answer if no line holds a record.
  int32_t best = 1;
  int64_t most = 0;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    // Branch houses are not candidates themselves; their records count towards the founding house
    // they descend from.
    if (s.Houses[static_cast<std::size_t>(h)].main_house != 0) continue;
    int64_t records = 0;
    for (const int32_t x : line_houses(s, h)) {
      const TDateRec& house = s.Houses[static_cast<std::size_t>(x)];
      for (std::size_t b = 0; b < house.block_starts.size(); ++b) {
        const BlockRange r = block_range(s, house, b);
        // Both ends belong to the block: first 10 and last 14 add 5 records.
        records += r.last - r.first + 1;
      }
    }
    // The strict comparison lets the lowest house number win a tie. The comma keeps both
    // assignments under the condition.
    if (records > most) best = h, most = records;
  }
  return best;
}

void BM_WriteGedcomLargestLine(benchmark::State& state) {
  const Store& s = full_sample();
  // Static, so the search is made once even if the library calls this function again.
  static const int32_t h = largest_line(s);
  GedcomOptions o;
  o.address1 = "東京都中野区";
  o.temple = "vuv";
  for (auto _ : state) {
    const WriteResult r = write_line_gedcom(s, h, out_dir() / "line.ged", o);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.counters["house"] = h;
  state.counters["MB"] = static_cast<double>(fs::file_size(out_dir() / "line.ged")) / 1e6;
}
BENCHMARK(BM_WriteGedcomLargestLine)->Unit(benchmark::kSecond)->Iterations(3);

// The floor of the one above: the same bytes, made beforehand, written as a file.
void BM_WriteGedcomBytesOnly(benchmark::State& state) {
  const Store& s = full_sample();
  GedcomOptions o;
  o.address1 = "東京都中野区";
  o.temple = "vuv";
  // Uses the same house and options as BM_WriteGedcomLargestLine, so the two times differ by the
  // making of the text. It is made before the loop and stays out of the timing.
  const std::string bytes = line_gedcom(s, largest_line(s), o);
  for (auto _ : state) {
    const WriteResult r = write_whole_file(out_dir() / "bytes.ged", bytes);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_WriteGedcomBytesOnly)->Unit(benchmark::kSecond)->Iterations(3);

void BM_SamePerson(benchmark::State& state) {
  const Store& s = full_sample();
  // The result is a temporary, so freeing it counts towards the time.
  for (auto _ : state) benchmark::DoNotOptimize(same_person_as(s));
}
BENCHMARK(BM_SamePerson)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Statistics(benchmark::State& state) {
  const Store& s = full_sample();
  for (auto _ : state) benchmark::DoNotOptimize(sample_statistics(s));
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the cleanup can follow the last benchmark. If
// none of them wrote a file, out_dir() creates the folder here and it is removed at once.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(out_dir());
  return 0;
}
