// Every file the batch tool writes of the full sample (100 founding houses from 1450), each against
// writing its bytes: the four CSV files of --out, the register, the memorial services of a year
// and the chart text of the largest line. An iteration writes the file as the batch tool does
// (with the listing the file needs; the *Listed ones from a listing made beforehand), then the same bytes as dd writes
// them (1 MiB writes into the file, truncated), so that both run on the same machine at the same moment; the counters
// give the median time of each and the median of their ratios. Arguments: formatters (0: one per processor this process
// may use; run under taskset for fewer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bench_store.h"
#include "export/chart_file.h"
#include "export/csv.h"
#include "export/register_csv.h"
#include "generation/branches.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "population/death_register.h"
#include "population/settings.h"
#include "population/store.h"

using namespace duz;
namespace fs = std::filesystem;

namespace {

struct Sample {
  Store& s;
  int32_t largest_line = 0;  // the founding house with the most houses below it
};

Sample& sample() {
  static Sample sample = [] {
    Store& s = bench::shared_store();
    BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1450";
    FixedClock clock(s.Today, 1);
    RunHost host;
    create_sample(s, host, boxes, clock);
    Sample made{s};
    int32_t most = 0;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      if (s.Houses[static_cast<std::size_t>(h)].main_house != 0) continue;
      const int32_t n = bunnke_count(s, h);
      if (n > most) {
        most = n;
        made.largest_line = h;
      }
    }
    std::cerr << "sample: " << s.PersonCount - 1 << " persons, " << s.HouseCount << " houses; largest line: house "
              << made.largest_line << "\n";
    return made;
  }();
  return sample;
}

const fs::path& folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("duz-bench-files-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string read_whole(const fs::path& file) {
  std::string bytes(fs::file_size(file), '\0');
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t at = 0;
  while (fd >= 0 && at < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  if (fd >= 0) ::close(fd);
  return bytes;
}

// The floor: bytes written as `dd bs=1M of=FILE` writes them.
void write_as_dd(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 1 << 20));
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  if (fd >= 0) ::close(fd);
}

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Times export() (which writes `files`) against writing the same files' bytes, in turn.
void measure(benchmark::State& state, const std::vector<fs::path>& files, const std::function<bool()>& exported) {
  if (!exported()) return state.SkipWithError("the export failed");
  std::vector<std::string> bytes;
  std::size_t total = 0;
  for (const fs::path& f : files) {
    bytes.push_back(read_whole(f));
    total += bytes.back().size();
  }
  std::vector<double> export_s, dd_s, ratio;
  for (auto _ : state) {
    bool ok = true;
    const double e = seconds_of([&] { ok = exported(); });
    if (!ok) return state.SkipWithError("the export failed");
    const double d = seconds_of([&] {
      for (std::size_t k = 0; k < files.size(); ++k) write_as_dd(folder() / ("dd-" + std::to_string(k)), bytes[k]);
    });
    state.SetIterationTime(e);
    export_s.push_back(e);
    dd_s.push_back(d);
    ratio.push_back(e / d);
  }
  state.counters["MB"] = static_cast<double>(total) / 1e6;
  state.counters["export_s"] = median(export_s);
  state.counters["dd_s"] = median(dd_s);
  state.counters["ratio"] = median(ratio);
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}

OrderedWriting how(const benchmark::State& state) { return {16384, static_cast<std::size_t>(state.range(0))}; }

void BM_SampleCsv(benchmark::State& state) {
  const Store& s = sample().s;
  const fs::path dir = folder() / "sample";
  measure(state, {dir / "persons.csv", dir / "houses.csv", dir / "families.csv", dir / "children.csv"},
          [&] { return write_sample_csv(s, dir, CsvEncoding::utf8, how(state)).ok; });
}

void BM_RegisterCsv(benchmark::State& state) {
  const Store& s = sample().s;
  const fs::path file = folder() / "register.csv";
  measure(state, {file}, [&] {
    return write_register_csv(s, death_register(s, RegisterOrder::by_death), file, CsvEncoding::utf8_bom, how(state))
        .ok;
  });
}

void BM_MemorialCsv(benchmark::State& state) {
  const Store& s = sample().s;
  const fs::path file = folder() / "memorial.csv";
  measure(state, {file}, [&] {
    const std::vector<Memorial> m = memorials_of_year(s, death_register(s, RegisterOrder::by_death), 2026);
    return write_memorial_csv(s, m, sj("東京都中野区"), file, CsvEncoding::utf8_bom, how(state)).ok;
  });
}

// The same two files from a register listed beforehand: the writing alone.
void BM_RegisterCsvListed(benchmark::State& state) {
  const Store& s = sample().s;
  const std::vector<int32_t> persons = death_register(s, RegisterOrder::by_death);
  const fs::path file = folder() / "register.csv";
  measure(state, {file}, [&] { return write_register_csv(s, persons, file, CsvEncoding::utf8_bom, how(state)).ok; });
}

void BM_MemorialCsvListed(benchmark::State& state) {
  const Store& s = sample().s;
  const std::vector<Memorial> m = memorials_of_year(s, death_register(s, RegisterOrder::by_death), 2026);
  const fs::path file = folder() / "memorial.csv";
  measure(state, {file},
          [&] { return write_memorial_csv(s, m, sj("東京都中野区"), file, CsvEncoding::utf8_bom, how(state)).ok; });
}

void BM_ChartText(benchmark::State& state) {
  Store& s = sample().s;
  const fs::path file = folder() / "chart.txt";
  measure(state, {file}, [&] { return !write_chart_file(s, sample().largest_line, file).has_value(); });
}

void remove_folder() {
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
}

}  // namespace

BENCHMARK(BM_SampleCsv)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RegisterCsv)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_MemorialCsv)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RegisterCsvListed)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_MemorialCsvListed)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ChartText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_folder();
}
