#include "app/batch_temples.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "export/csv.h"
#include "export/postgres_export.h"
#include "export/sqlite_export.h"
#include "export/temples_db.h"
#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "platform/sjis.h"
#include "population/sample.h"
#include "population/startup.h"
#include "population/store_ptr.h"
#include "population/temples.h"
#include "version.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

constexpr int kBadOption = 2;
constexpr int kFailed = 1;

// What one worker may hold at once, for the default number of workers: a store with its tables
// (the person table committed as it fills) and a temple of the default settings, with room for
// temples of larger settings.
constexpr uint64_t kWorkerMemory = uint64_t{256} << 20;

// Bytes the system can still give without swapping (MemAvailable); 0 when it does not say.
uint64_t available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

// Temples a worker may make ahead of the one written into the database, for each worker: a temple
// several times the size of the others holds up nobody for long, and the temporaries held at once
// (these, and the four files a worker writes at most) stay within the table that a stopping signal
// clears (kMostJobs).
constexpr std::size_t kDatabasesAhead = 3;

// One worker per core, as many as the free memory holds, and no more than there are temples.
unsigned default_jobs(int64_t temples) {
  uint64_t jobs = hardware_threads();
  if (const uint64_t free = available_memory(); free > 0) jobs = std::min<uint64_t>(jobs, free / kWorkerMemory);
  return static_cast<unsigned>(std::clamp<uint64_t>(jobs, 1, static_cast<uint64_t>(temples)));
}

std::string folder_of(int64_t temple) {
  char name[32];
  std::snprintf(name, sizeof name, "temple-%05lld", static_cast<long long>(temple));
  return name;
}

// One temple made, as the writer in temple order hears of it.
struct Made {
  TempleRow row;
  // The temple's own database, when a database is written: a temporary of the system's temporary
  // folder (removed with this, or by the handler of a stopping signal).
  std::unique_ptr<TempFileBeside> database;
  WriteResult failed;  // ok unless something of the temple could not be made or written
};

class Temples {
 public:
  Temples(const TempleRunStart& run, unsigned jobs) : run_(run), o_(run.options), range_(*o_.temples), jobs_(jobs) {}

  // Temple k as a one-temple run of its seed and settings makes it, in a store that earlier
  // temples may have used (a run depends only on the dictionaries, settings, seed and Today).
  Made make(Store& s, int64_t k) const {
    const Temple t = temple_of(k, run_.seed, o_.temple_name, run_.base, o_.vary, run_.dict);
    Made made;
    TempleRow& row = made.row;
    row.temple = k;
    row.name = t.name;
    row.address1 = t.address1;
    row.seed = t.seed;
    row.today = run_.today;
    FixedClock clock(run_.today, t.seed);
    BoxTexts boxes = t.boxes;
    RunHost quiet;
    const RunOutcome outcome = create_sample(s, quiet, boxes, clock);
    const Sample sample = s;
    row.settings = sample.settings.typed;  // as the run read them, --set's form
    row.houses = sample.HouseCount;
    row.persons = sample.PersonCount - 1;
    row.extinct = outcome.extinct;
    row.surviving = outcome.surviving;
    row.capacity_full = outcome.capacity_full;
    if (o_.out) {
      made.failed = write_sample_csv(s, *o_.out / folder_of(k), o_.encoding.value_or(CsvEncoding::utf8));
      if (!made.failed.ok) return made;
    }
    if (o_.sqlite || o_.postgres) {
      made.database =
          std::make_unique<TempFileBeside>(fs::temp_directory_path() / ("duzavuru-batch." + folder_of(k) + ".db"));
      made.failed = made.database->ok() ? write_sample_sqlite(s, made.database->temp_name())
                                        : made.database->failure();
    }
    return made;
  }

  // Every temple made by the workers and handed, in temple order, to `take`, which returns false
  // to stop the run. A temple made is its row, and its database file while one is written: the
  // workers then go at most kDatabasesAhead temples each ahead of `take`, so that the files held at
  // once are bounded by the workers, not by the run; the rows alone are held for the whole run
  // (temples.csv is written at the end), so that a large temple holds up no other worker.
  template <class Take>
  void run(Take&& take) {
    error_.clear();
    const std::size_t window =
        o_.sqlite || o_.postgres ? std::size_t{jobs_} * kDatabasesAhead : static_cast<std::size_t>(range_.count());
    std::vector<std::optional<Made>> slots(window);
    std::mutex m;
    std::condition_variable cv;
    int64_t next = range_.first, taken = range_.first;
    bool stop = false;
    const auto slot = [&](int64_t k) -> std::optional<Made>& {
      return slots[static_cast<std::size_t>(k - range_.first) % window];
    };
    run_slices(std::size_t{jobs_} + 1, [&](std::size_t part) {
      if (part == 0) {
        bool going = true;
        for (int64_t k = range_.first; k <= range_.last && going; ++k) {
          Made made;
          {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return slot(k).has_value(); });
            made = std::move(*slot(k));
            slot(k).reset();
          }
          try {
            going = take(made);
          } catch (const std::exception& e) {
            error_ = "temple " + std::to_string(k) + ": " + e.what();
            going = false;
          }
          {
            std::lock_guard lock(m);
            taken = k + 1;
            stop = !going;
          }
          cv.notify_all();
        }
        return;
      }
      // The workers keep the processors busy: each temple's own parallel steps get their share.
      const ProcessorShare share(std::max(1u, hardware_threads() / jobs_));
      StorePtr store;
      for (;;) {
        int64_t k = 0;
        {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return stop || next > range_.last || next < taken + static_cast<int64_t>(window); });
          if (stop || next > range_.last) return;
          k = next++;
        }
        Made made;
        try {
          if (!store) {
            store = new_store();
            FixedClock clock(run_.today, run_.seed);
            start_up(*store, run_.dict, clock);
          }
          made = make(*store, k);
        } catch (const std::exception& e) {
          made.row.temple = k;
          made.failed = {false, "temple " + std::to_string(k) + ": " + e.what(), 0};
        }
        {
          std::lock_guard lock(m);
          slot(k) = std::move(made);
        }
        cv.notify_all();
      }
    });
  }

 private:
  const TempleRunStart& run_;
  const BatchOptions& o_;
  TempleRange range_;
  unsigned jobs_;
  std::string error_;

 public:
  // What stopped a run that `take` did not return false for.
  const std::string& error() const { return error_; }
};

}  // namespace

int run_temples(const TempleRunStart& run, Console& console) {
  const BatchOptions& o = run.options;
  const int32_t surnames = run.dict.SurnameAvailable;
  const int32_t today_year = year_of(run.today);
  for (const Variation& v : o.vary) {
    const auto [lo, hi] = accepted_range(v.box, surnames, today_year);
    if (v.lo < lo || v.hi > hi) {
      console.say("--vary: " + std::string(spec_of(v.box).setting) + "=" + std::to_string(v.lo) + ".." +
                  std::to_string(v.hi) + ": not within " + std::to_string(lo) + " to " + std::to_string(hi) +
                  " (see --help)");
      return kBadOption;
    }
  }
  const TempleRange range = *o.temples;
  const unsigned jobs =
      o.jobs ? static_cast<unsigned>(std::min<int64_t>(*o.jobs, range.count())) : default_jobs(range.count());

  if (o.out) {
    std::error_code ec;
    fs::create_directories(*o.out, ec);
    if (ec) {
      console.say("cannot make the folder " + shown(o.out->string()) + ": " + ec.message());
      return kFailed;
    }
  }
  std::unique_ptr<TemplesSqlite> sqlite;
  if (o.sqlite) sqlite = std::make_unique<TemplesSqlite>(*o.sqlite);
  std::unique_ptr<PostgresTemples> postgres;
  if (o.postgres) {
    console.progress("connecting to the database server");
    postgres = std::make_unique<PostgresTemples>(*o.postgres);
    if (const WriteResult c = postgres->connected(); !c.ok) {
      console.say("--postgres: " + c.message);
      return kFailed;
    }
  }

  std::vector<TempleRow> rows;
  rows.reserve(static_cast<std::size_t>(range.count()));
  std::optional<WriteResult> failed;
  Temples temples(run, jobs);
  temples.run([&](Made& made) {
    const auto fail = [&](WriteResult r) {
      failed = std::move(r);
      return false;
    };
    if (!made.failed.ok) return fail(made.failed);
    if (sqlite) {
      if (WriteResult r = sqlite->add(made.row, made.database->temp_name()); !r.ok) return fail(r);
    }
    if (postgres) {
      if (WriteResult r = postgres->add(made.row, made.database->temp_name()); !r.ok) {
        r.message = "--postgres: temple " + std::to_string(made.row.temple) + ": " + r.message;
        return fail(r);
      }
    }
    made.database.reset();
    rows.push_back(made.row);
    console.progress("temples: " + std::to_string(rows.size()) + " of " + std::to_string(range.count()) + " made");
    return true;
  });
  if (!temples.error().empty()) failed = WriteResult{false, temples.error(), 0};
  if (failed) {
    console.say(failed->message);
    return kFailed;
  }

  std::vector<std::string> files;
  if (o.out) {
    const fs::path list = *o.out / "temples.csv";
    const WriteResult r = write_csv_file(list, o.encoding.value_or(CsvEncoding::utf8), temple_csv_header(), rows.size(),
                                         [&](CsvRows& csv, std::size_t first, std::size_t last) {
                                           for (std::size_t i = first; i < last; ++i) write_temple_csv_row(csv, rows[i]);
                                         });
    if (!r.ok) {
      console.say(r.message);
      return kFailed;
    }
    files.push_back(list.string());
  }
  if (sqlite) {
    console.progress("indexing the database");
    if (const WriteResult r = sqlite->finish(); !r.ok) {
      console.say(r.message);
      return kFailed;
    }
    files.push_back(o.sqlite->string());
  }
  console.clear();

  int64_t houses = 0, persons = 0, extinct = 0, surviving = 0;
  bool capacity_full = false;
  for (const TempleRow& r : rows) {
    houses += r.houses;
    persons += r.persons;
    extinct += r.extinct;
    surviving += r.surviving;
    capacity_full = capacity_full || r.capacity_full;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  std::string files_json, vary_json;
  for (const std::string& f : files) files_json += (files_json.empty() ? "" : ",") + json_string(f);
  for (const Variation& v : o.vary) {
    vary_json += (vary_json.empty() ? "" : ",") + json_string(spec_of(v.box).setting) + ":[" + std::to_string(v.lo) +
                 "," + std::to_string(v.hi) + "]";
  }
  const std::string summary =
      "{\"houses\":" + std::to_string(houses) + ",\"persons\":" + std::to_string(persons) +
      ",\"extinct\":" + std::to_string(extinct) + ",\"surviving\":" + std::to_string(surviving) +
      ",\"capacity_full\":" + (capacity_full ? "true" : "false") + ",\"seconds\":" + secs +
      ",\"version\":" + json_string(kVersion) + ",\"seed\":" + std::to_string(run.seed) +
      ",\"today\":" + json_string(iso_date(run.today)) + ",\"settings\":{" + run.settings + "},\"files\":[" +
      files_json + "],\"temples\":[" + std::to_string(range.first) + "," + std::to_string(range.last) + "],\"vary\":{" +
      vary_json + "},\"jobs\":" + std::to_string(jobs) + "}";
  return put_line(summary) ? 0 : kFailed;
}

}  // namespace duz
