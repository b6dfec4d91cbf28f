// duzavuru-batch: the create-sample operation without a window. Writes the sample in the formats
// asked for (options in batch_options.*), shows its progress on a terminal and prints a one-line
// JSON summary.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_common.h"
#include "app/batch_options.h"
#include "app/batch_temples.h"
#include "chartlink/chart_text.h"
#include "export/chart_file.h"
#include "export/csv.h"
#include "export/gedcom_export.h"
#include "export/register_csv.h"
#include "export/sqlite_export.h"
#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "population/dictionaries.h"
#include "population/families.h"
#include "population/limits.h"
#include "population/same_person.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

// The main window's first address line and temple name as it starts; the batch tool has no such
// boxes.
constexpr const char* kAddress1 = "東京都中野区";
constexpr const char* kTemple = "vuv";

constexpr int kBadOption = 2;
constexpr int kFailed = 1;

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// The run's stages on the progress line, as the core reports them.
class ProgressHost final : public RunHost {
 public:
  explicit ProgressHost(Console& console) : console_(console) {}

  void stage_starts() override { console_.progress("founding houses"); }
  void branch_stage_starts() override { console_.progress("branch houses"); }
  void progress_counters(int houses, int persons) override {
    console_.progress("branch houses: " + std::to_string(houses) + " houses, " + std::to_string(persons) + " persons");
  }
  // Called for every item: the line changes with the percentage only. Each of the two steps counts
  // from 0 again.
  void finishing(int32_t done, int32_t total) override {
    if (step_ == 0 || done <= last_done_) ++step_;
    last_done_ = done;
    const int percent = total > 0 ? static_cast<int>(int64_t{done} * 100 / total) : 0;
    if (step_ == shown_step_ && percent == shown_percent_) return;
    shown_step_ = step_;
    shown_percent_ = percent;
    console_.progress(std::string(step_ == 1 ? "posthumous names " : "natal-house links ") + std::to_string(percent) + "%");
  }

 private:
  Console& console_;
  int step_ = 0;  // 1: posthumous names, 2: natal-house links
  int32_t last_done_ = 0;
  int shown_step_ = 0;
  int shown_percent_ = -1;
};

int run(const BatchOptions& o) {
  const auto started = std::chrono::steady_clock::now();
  Console console(!o.quiet && isatty(STDERR_FILENO) == 1);
  // The seed and the present day are read once, for the summary to say what the run took.
  const uint64_t seed = o.seed ? *o.seed : SystemClock().seed();
  FixedClock clock(o.today ? *o.today : SystemClock().now(), seed);
  auto store = std::make_unique<Store>();
  const LoadResult loaded = o.dict ? start_up(*store, *o.dict, clock)
                                   : start_up(*store, dictionary_places(executable_folder()), clock);
  if (!loaded.ok) {
    console.say(loaded.message);
    return kFailed;
  }

  const int32_t surnames = store->dict.SurnameAvailable;
  const int32_t today_year = year_of(store->Today);
  BoxTexts boxes = initial_box_texts(surnames);
  for (const auto& [box, text] : o.sets) {
    boxes[static_cast<std::size_t>(box)] = text;
    const BoxReading reading = read_box(box, text, surnames, today_year);
    if (!reading.accepted && !o.quiet) {
      const auto [lo, hi] = accepted_range(box, surnames, today_year);
      console.say("warning: setting " + std::string(spec_of(box).setting) + "=" + shown(text, kShownChars) +
                  ": not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", " +
                  std::to_string(typed_value(box, reading.value)) + " used");
    }
  }
  // The settings in effect as --set takes them, read before the run writes its values back.
  std::string settings;
  for (int i = 0; i < kBoxCount; ++i) {
    const Box box = static_cast<Box>(i);
    settings += std::string(settings.empty() ? "" : ",") + json_string(spec_of(box).setting) + ":" +
                std::to_string(typed_value(box, read_box(box, boxes[static_cast<std::size_t>(i)], surnames, today_year).value));
  }

  if (o.temples) return run_temples({o, seed, store->Today, store->dict, boxes, settings, started}, console);

  ProgressHost host(console);
  const RunOutcome outcome = create_sample(*store, host, boxes, clock);

  std::vector<std::string> files;  // in the order written
  const auto written = [&](const WriteResult& result, const auto&... names) {
    if (!result.ok) {
      console.say(result.message);
      return false;
    }
    (files.push_back(fs::path(names).string()), ...);
    return true;
  };
  if (o.out) {
    console.progress("writing persons.csv and houses.csv");
    const auto& [persons, houses, families, children] = kSampleCsvFiles;
    if (!written(write_sample_csv(*store, *o.out, o.encoding.value_or(CsvEncoding::utf8)), *o.out / persons,
                 *o.out / houses, *o.out / families, *o.out / children)) {
      return kFailed;
    }
  }
  if (o.register_file || o.memorial) {
    const std::vector<int32_t> persons = death_register(*store, RegisterOrder::by_death);
    const CsvEncoding encoding = o.encoding.value_or(CsvEncoding::utf8_bom);
    if (o.register_file) {
      console.progress("writing the death register");
      if (!written(write_register_csv(*store, persons, *o.register_file, encoding), *o.register_file)) return kFailed;
    }
    if (o.memorial) {
      console.progress("writing the memorial services");
      const auto& [year, file] = *o.memorial;
      if (!written(write_memorial_csv(*store, memorials_of_year(*store, persons, year), sj(kAddress1), file, encoding),
                   file)) {
        return kFailed;
      }
    }
  }
  if (o.sqlite) {
    console.progress("writing the database");
    if (!written(write_sample_sqlite(*store, *o.sqlite), *o.sqlite)) return kFailed;
  }
  // After the CSV files: building the chart text may fill branch counts.
  if (o.chart) {
    console.progress("writing the chart text");
    if (const auto error = write_chart_file(*store, o.chart->first, o.chart->second)) {
      console.say("--chart: " + *error);
      return kFailed;
    }
    files.push_back(o.chart->second.string());
  }
  if (o.gedcom) {
    const auto& [houses, file] = *o.gedcom;
    std::vector<int32_t> all;
    if (houses.empty()) {
      if (store->PersonCount - 1 > kGedcomAllMaxRecords) {
        console.say("--gedcom all: the sample has " + std::to_string(store->PersonCount - 1) +
                    " records, more than the " + std::to_string(kGedcomAllMaxRecords) +
                    " one GEDCOM file takes; give the houses whose lines to write");
        return kFailed;
      }
      for (int32_t h = 1; h <= store->HouseCount; ++h) all.push_back(h);
    }
    console.progress("writing GEDCOM");
    GedcomOptions gedcom;
    gedcom.address1 = kAddress1;
    gedcom.temple = kTemple;
    if (!written(write_lines_gedcom(*store, houses.empty() ? all : houses, file, gedcom), file)) return kFailed;
  }
  console.progress("counting people and families");
  const SampleCounts counts = sample_counts(*store, People(*store));
  console.clear();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  std::string files_json;
  for (const std::string& f : files) files_json += (files_json.empty() ? "" : ",") + json_string(f);
  // The first six fields as they have always been, for the scripts that read them.
  const std::string summary = "{\"houses\":" + std::to_string(store->HouseCount) +
                              ",\"persons\":" + std::to_string(store->PersonCount - 1) +
                              ",\"extinct\":" + std::to_string(outcome.extinct) +
                              ",\"surviving\":" + std::to_string(outcome.surviving) +
                              ",\"capacity_full\":" + (outcome.capacity_full ? "true" : "false") +
                              ",\"seconds\":" + secs + ",\"version\":" + json_string(kVersion) +
                              ",\"seed\":" + std::to_string(seed) + ",\"today\":" + json_string(iso_date(store->Today)) +
                              ",\"people\":" + std::to_string(counts.people) +
                              ",\"families\":" + std::to_string(counts.families) +
                              ",\"deceased\":" + std::to_string(counts.deceased) +
                              ",\"living\":" + std::to_string(counts.living) + ",\"settings\":{" + settings +
                              "},\"files\":[" + files_json + "]}";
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
  BatchOptions o;
  try {
    o = parse_options(argc, argv);
  } catch (const BadOption& e) {
    std::cerr << "duzavuru-batch: " << e.message << " (see --help)\n";
    return kBadOption;
  }
  if (!o.help.empty()) {
    while (o.help.ends_with('\n')) o.help.pop_back();
    return put_line(o.help) ? 0 : kFailed;
  }
  if (o.version) return put_line(std::string("duzavuru-batch ") + kVersion) ? 0 : kFailed;
  remove_temporaries_on_signals("duzavuru-batch");
  return run(o);
}
