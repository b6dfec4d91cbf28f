// duzavuru-batch: the create-sample operation without a window. Writes the sample as CSV files and
// prints a one-line JSON summary.
//
//   duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR]
//                  [--chart HOUSE FILE] [--register FILE] [--memorial YEAR FILE]

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generation/run.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/csv.h"
#include "population/dictionaries.h"
#include "population/host.h"
#include "population/register.h"
#include "population/settings.h"
#include "population/store.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

constexpr int kBadOption = 2;
constexpr int kFailed = 1;

constexpr const char* kUsage =
    "usage: duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR] "
    "[--chart HOUSE FILE] [--register FILE] [--memorial YEAR FILE]";

struct Options {
  std::optional<uint64_t> seed;
  std::optional<TDateTime> today;
  std::optional<fs::path> dict;
  std::vector<std::pair<Box, std::string>> sets;
  std::optional<fs::path> out;
  std::optional<std::pair<int32_t, fs::path>> chart;
  std::optional<fs::path> register_file;
  std::optional<std::pair<int32_t, fs::path>> memorial;
  bool help = false;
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
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--seed") {
      const std::string v = value(i, a);
      o.seed = parse_u64(v);
      if (!o.seed) throw BadOption{"--seed: not a non-negative integer: " + v};
    } else if (a == "--today") {
      const std::string v = value(i, a);
      o.today = parse_iso_date(v);
      if (!o.today) throw BadOption{"--today: not a date YYYY-MM-DD: " + v};
    } else if (a == "--dict") {
      o.dict = fs::path(value(i, a));
      std::error_code ec;
      if (!fs::is_directory(*o.dict, ec)) throw BadOption{"--dict: not a folder: " + o.dict->string()};
    } else if (a == "--set") {
      const std::string v = value(i, a);
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) throw BadOption{"--set: expected NAME=TEXT: " + v};
      const std::optional<Box> box = box_by_setting(std::string_view(v).substr(0, eq));
      if (!box) throw BadOption{"--set: unknown setting: " + v.substr(0, eq)};
      o.sets.emplace_back(*box, v.substr(eq + 1));
    } else if (a == "--out") {
      o.out = fs::path(value(i, a));
      if (o.out->empty()) throw BadOption{"--out: empty folder name"};
    } else if (a == "--chart") {
      const std::string house = value(i, a);
      const std::string file = value(i, a);
      const std::optional<uint64_t> h = parse_u64(house);
      if (!h || *h < 1 || *h > static_cast<uint64_t>(kHouseCapacity)) {
        throw BadOption{"--chart: not a house index: " + house};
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
      if (!y || *y < 1 || *y > 9999) throw BadOption{"--memorial: not a year: " + year};
      if (file.empty()) throw BadOption{"--memorial: empty file name"};
      o.memorial.emplace(static_cast<int32_t>(*y), fs::path(file));
    } else {
      throw BadOption{"unknown option: " + std::string(a)};
    }
  }
  return o;
}

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

int run(const Options& o) {
  const auto started = std::chrono::steady_clock::now();
  SystemClock system_clock;

  auto store = std::make_unique<Store>();
  const fs::path dict_dir = o.dict ? *o.dict : executable_folder();
  const LoadResult loaded = load_data(store->dict, dict_dir);
  if (!loaded.ok) {
    std::cerr << "duzavuru-batch: " << loaded.message << "\n";
    return kFailed;
  }
  store->fill_word_tables();
  store->Today = o.today ? *o.today : round_to_day(system_clock.now());

  BoxTexts boxes = initial_box_texts(store->dict.SurnameAvailable);
  for (const auto& [box, text] : o.sets) boxes[static_cast<std::size_t>(box)] = text;

  RunHost host;
  FixedClock fixed(store->Today, o.seed.value_or(0));
  Clock& seed_source = o.seed ? static_cast<Clock&>(fixed) : static_cast<Clock&>(system_clock);
  const RunOutcome outcome = create_sample(*store, host, boxes, seed_source);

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

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  std::cout << "{\"houses\":" << store->HouseCount << ",\"persons\":" << store->PersonCount - 1
            << ",\"extinct\":" << outcome.extinct << ",\"surviving\":" << outcome.surviving
            << ",\"capacity_full\":" << (outcome.capacity_full ? "true" : "false") << ",\"seconds\":" << secs
            << "}" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    o = parse_options(argc, argv);
  } catch (const BadOption& e) {
    std::cerr << "duzavuru-batch: " << e.message << " (see --help)\n";
    return kBadOption;
  }
  if (o.help) {
    std::cout << kUsage << "\n";
    return 0;
  }
  if (o.chart) {
    std::cerr << "duzavuru-batch: --chart is not yet supported (the house chart text is not part of this build)\n";
    return kBadOption;
  }
  return run(o);
}
