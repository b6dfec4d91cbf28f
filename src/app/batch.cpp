// duzavuru-batch: the create-sample operation without a window. Writes the sample as CSV files and
// prints a one-line JSON summary.
//
//   duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR]
//                  [--chart HOUSE FILE] [--register FILE] [--memorial YEAR FILE] [--sqlite FILE]
//                  [--gedcom HOUSE FILE]

#include <cerrno>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chartlink/chart_text.h"
#include "export/chart_file.h"
#include "export/csv.h"
#include "export/gedcom_export.h"
#include "export/register_csv.h"
#include "export/sqlite_export.h"
#include "generation/host.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "population/dictionaries.h"
#include "population/limits.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

constexpr int kBadOption = 2;
constexpr int kFailed = 1;

constexpr const char* kUsage =
    "usage: duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR] "
    "[--chart HOUSE FILE] [--register FILE] [--memorial YEAR FILE] [--sqlite FILE] [--gedcom HOUSE FILE]\n"
    "       duzavuru-batch --help | --version";

struct Options {
  std::optional<uint64_t> seed;
  std::optional<TDateTime> today;
  std::optional<fs::path> dict;
  std::vector<std::pair<Box, std::string>> sets;
  std::optional<fs::path> out;
  std::optional<std::pair<int32_t, fs::path>> chart;
  std::optional<fs::path> register_file;
  std::optional<std::pair<int32_t, fs::path>> memorial;
  std::optional<fs::path> sqlite;
  std::optional<std::pair<int32_t, fs::path>> gedcom;
  bool help = false;
  bool version = false;
};

struct BadOption {
  std::string message;
};

std::optional<uint64_t> parse_u64(std::string_view s) {
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

Options parse_options(int argc, char** argv) {
  Options o;
  auto value = [&](int& i, std::string_view opt) -> std::string {
    if (i + 1 >= argc) throw BadOption{std::string(opt) + " needs a value"};
    return argv[++i];
  };
  // Every option but --set is given at most once: a script that says one twice has a mistake in it.
  std::set<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a != "--set" && !given.insert(a == "-h" ? "--help" : a).second)
      throw BadOption{"repeated option: " + shown(a, kShownChars)};
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--seed") {
      const std::string v = value(i, a);
      o.seed = parse_u64(v);
      if (!o.seed) throw BadOption{"--seed: not a non-negative integer: " + shown(v, kShownChars)};
    } else if (a == "--today") {
      const std::string v = value(i, a);
      o.today = parse_iso_date(v);
      if (!o.today) throw BadOption{"--today: not a date YYYY-MM-DD: " + shown(v, kShownChars)};
      if (year_of(*o.today) > kLastTodayYear)
        throw BadOption{"--today: later than the year " + std::to_string(kLastTodayYear) + ": " + shown(v, kShownChars)};
    } else if (a == "--dict") {
      o.dict = fs::path(value(i, a));
      std::error_code ec;
      if (!fs::is_directory(*o.dict, ec)) throw BadOption{"--dict: not a folder: " + shown(o.dict->string())};
    } else if (a == "--set") {
      const std::string v = value(i, a);
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) throw BadOption{"--set: expected NAME=TEXT: " + shown(v, kShownChars)};
      const std::optional<Box> box = box_by_setting(std::string_view(v).substr(0, eq));
      if (!box) throw BadOption{"--set: unknown setting: " + shown(v.substr(0, eq), kShownChars)};
      for (const auto& set : o.sets)
        if (set.first == *box) throw BadOption{"--set: setting given twice: " + shown(v.substr(0, eq), kShownChars)};
      o.sets.emplace_back(*box, v.substr(eq + 1));
    } else if (a == "--out") {
      o.out = fs::path(value(i, a));
      if (o.out->empty()) throw BadOption{"--out: empty folder name"};
    } else if (a == "--chart") {
      const std::string house = value(i, a);
      const std::string file = value(i, a);
      const std::optional<uint64_t> h = parse_u64(house);
      if (!h || *h < 1 || *h > static_cast<uint64_t>(kHouseCapacity)) {
        throw BadOption{"--chart: not a house index: " + shown(house, kShownChars)};
      }
      if (file.empty()) throw BadOption{"--chart: empty file name"};
      o.chart.emplace(static_cast<int32_t>(*h), fs::path(file));
    } else if (a == "--register") {
      o.register_file = fs::path(value(i, a));
      if (o.register_file->empty()) throw BadOption{"--register: empty file name"};
    } else if (a == "--memorial") {
      const std::string year = value(i, a);
      const std::string file = value(i, a);
      const std::optional<uint64_t> y = parse_u64(year);
      if (!y || *y < 1 || *y > 9999) throw BadOption{"--memorial: not a year: " + shown(year, kShownChars)};
      if (file.empty()) throw BadOption{"--memorial: empty file name"};
      o.memorial.emplace(static_cast<int32_t>(*y), fs::path(file));
    } else if (a == "--sqlite") {
      o.sqlite = fs::path(value(i, a));
      if (o.sqlite->empty()) throw BadOption{"--sqlite: empty file name"};
    } else if (a == "--gedcom") {
      const std::string house = value(i, a);
      const std::string file = value(i, a);
      const std::optional<uint64_t> h = parse_u64(house);
      if (!h || *h < 1 || *h > static_cast<uint64_t>(kHouseCapacity)) {
        throw BadOption{"--gedcom: not a house index: " + shown(house, kShownChars)};
      }
      if (file.empty()) throw BadOption{"--gedcom: empty file name"};
      o.gedcom.emplace(static_cast<int32_t>(*h), fs::path(file));
    } else {
      throw BadOption{"unknown option: " + shown(a, kShownChars)};
    }
  }
  return o;
}

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// One line on standard output; a line that does not get there (a full device, a closed output)
// is a failure, said on standard error.
bool put_line(const std::string& line) {
  errno = 0;
  if (std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0) return true;
  std::cerr << "duzavuru-batch: cannot write to standard output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
  return false;
}

// The clock of a run: the options' fixed present and seed where given, the system's otherwise.
class OptionClock final : public Clock {
 public:
  explicit OptionClock(const Options& o) : o_(o) {}
  TDateTime now() override { return o_.today ? *o_.today : system_.now(); }
  uint64_t seed() override { return o_.seed ? *o_.seed : system_.seed(); }

 private:
  const Options& o_;
  SystemClock system_;
};

int run(const Options& o) {
  const auto started = std::chrono::steady_clock::now();
  OptionClock clock(o);
  auto store = std::make_unique<Store>();
  const LoadResult loaded = o.dict ? start_up(*store, *o.dict, clock)
                                   : start_up(*store, dictionary_places(executable_folder()), clock);
  if (!loaded.ok) {
    std::cerr << "duzavuru-batch: " << loaded.message << "\n";
    return kFailed;
  }

  BoxTexts boxes = initial_box_texts(store->dict.SurnameAvailable);
  for (const auto& [box, text] : o.sets) boxes[static_cast<std::size_t>(box)] = text;

  RunHost host;
  const RunOutcome outcome = create_sample(*store, host, boxes, clock);

  if (o.out) {
    const WriteResult written = write_sample_csv(*store, *o.out);
    if (!written.ok) {
      std::cerr << "duzavuru-batch: " << written.message << "\n";
      return kFailed;
    }
  }

  if (o.register_file || o.memorial) {
    const std::vector<int32_t> persons = death_register(*store, RegisterOrder::by_death);
    WriteResult written;
    if (o.register_file) written = write_register_csv(*store, persons, *o.register_file);
    if (written.ok && o.memorial) {
      // The main window's first address line as it starts; the batch tool has no such box.
      const std::string address1 = sj("東京都中野区");
      const auto& [year, file] = *o.memorial;
      written = write_memorial_csv(*store, memorials_of_year(*store, persons, year), address1, file);
    }
    if (!written.ok) {
      std::cerr << "duzavuru-batch: " << written.message << "\n";
      return kFailed;
    }
  }
  if (o.sqlite) {
    const WriteResult written = write_sample_sqlite(*store, *o.sqlite, {}, SampleOrigin{o.seed});
    if (!written.ok) {
      std::cerr << "duzavuru-batch: " << written.message << "\n";
      return kFailed;
    }
  }
  // After the CSV files: building the chart text may fill branch counts.
  if (o.chart) {
    if (const auto error = write_chart_file(*store, o.chart->first, o.chart->second)) {
      std::cerr << "duzavuru-batch: --chart: " << *error << "\n";
      return kFailed;
    }
  }
  if (o.gedcom) {
    const WriteResult written = write_line_gedcom(*store, o.gedcom->first, o.gedcom->second);
    if (!written.ok) {
      std::cerr << "duzavuru-batch: " << written.message << "\n";
      return kFailed;
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  const std::string summary = "{\"houses\":" + std::to_string(store->HouseCount) +
                              ",\"persons\":" + std::to_string(store->PersonCount - 1) +
                              ",\"extinct\":" + std::to_string(outcome.extinct) +
                              ",\"surviving\":" + std::to_string(outcome.surviving) +
                              ",\"capacity_full\":" + (outcome.capacity_full ? "true" : "false") +
                              ",\"seconds\":" + secs + "}";
  // A file written to standard output ("-", /dev/stdout) keeps it to itself: the summary goes to
  // standard error.
  const auto is_stdout = [](const fs::path& file) { return target_of(file).kind == Target::Kind::standard_output; };
  const auto on_stdout = [&](const auto& file) { return file && is_stdout(file->second); };
  if ((o.register_file && is_stdout(*o.register_file)) || on_stdout(o.memorial) || on_stdout(o.chart) ||
      on_stdout(o.gedcom)) {
    std::cerr << summary << "\n";
    return 0;
  }
  if (!put_line(summary)) return kFailed;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output (a reader that has gone) is a write error said on standard error,
  // not a silent end by signal.
  std::signal(SIGPIPE, SIG_IGN);
  Options o;
  try {
    o = parse_options(argc, argv);
  } catch (const BadOption& e) {
    std::cerr << "duzavuru-batch: " << e.message << " (see --help)\n";
    return kBadOption;
  }
  if (o.help) return put_line(kUsage) ? 0 : kFailed;
  if (o.version) return put_line(std::string("duzavuru-batch ") + kVersion) ? 0 : kFailed;
  remove_temporaries_on_signals("duzavuru-batch");
  return run(o);
}
