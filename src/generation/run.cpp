#include "generation/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "generation/branches.h"
#include "generation/extinction.h"
#include "generation/founding.h"
#include "generation/kaimyou.h"
#include "generation/natal.h"
#include "platform/parallel.h"
#include "population/store.h"

namespace duz {
namespace {

// The person table's pages are committed ahead of the stages that fill it, on a helper thread that
// stops when they return, however they end; not with a single processor to run on, where the
// helper would only take turns with the writer.
class PrefaultWhileFilling {
 public:
  explicit PrefaultWhileFilling(PersonTable& t) : table_(t), started_(hardware_threads() > 1 && t.prefault_ahead()) {}
  ~PrefaultWhileFilling() {
    if (started_) table_.stop_prefault();
  }
  PrefaultWhileFilling(const PrefaultWhileFilling&) = delete;
  PrefaultWhileFilling& operator=(const PrefaultWhileFilling&) = delete;

 private:
  PersonTable& table_;
  bool started_;
};

}  // namespace

void end_bunnkke(Store& s, RunHost& host, RunOutcome& outcome) {
  const bool paused = s.requests.PauseRequested != 0;
  outcome.paused = paused;
  if (!paused) {
    host.stage_ended(s.PersonCount < s.person_capacity());
    if (s.HouseCount < kAutoCountHouses) make_bunnke_suu(s, 1);
  }
  const SurvivalCount survival = ck_dannzetu(s);
  outcome.extinct = survival.extinct;
  outcome.surviving = survival.surviving;
  host.results_ready(survival);
}

void resume_branch_stage(Store& s, RunHost& host, RunOutcome& outcome) {
  const PrefaultWhileFilling prefault(s.Persons);
  make_bunnkke(s, host);
  end_bunnkke(s, host, outcome);
  outcome.capacity_full = s.gen.CapacityFull;
}

RunOutcome make_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock) {
  RunOutcome outcome;
  s.gen.CapacityFull = false;
  const PrefaultWhileFilling prefault(s.Persons);
  make_shoki(s, boxes, clock);
  host.settings_in_effect(boxes);
  s.gen.BranchProgress = 0;
  host.progress(0);
  host.stage_starts();
  outcome.founding_complete = founding_stage(s, host);
  if (outcome.founding_complete) {
    s.gen.BranchCursor = 1;
    s.requests.AbortRequested = 0;
    s.requests.PauseRequested = 0;
    host.branch_stage_starts();
    resume_branch_stage(s, host, outcome);
  } else {
    const SurvivalCount survival = ck_dannzetu(s);
    outcome.extinct = survival.extinct;
    outcome.surviving = survival.surviving;
  }
  if (s.requests.PauseRequested == 0) host.run_window_closes();
  outcome.capacity_full = s.gen.CapacityFull;
  return outcome;
}

RunOutcome create_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock) {
  // The previous run's natal links and away marks go with its records, cleared by make_shoki.
  RunOutcome outcome = make_sample(s, host, boxes, clock);
  // The natal pass's sweep of the table reads no posthumous name: it runs on the other threads
  // while the names are given on this one, which alone talks to the host.
  const unsigned threads = hardware_threads();
  std::optional<NatalPassStart> natal;
  std::atomic<bool> indexed{false};
  run_slices(threads > 1 ? 2 : 1, [&](std::size_t k) {
    if (k == 0) {
      kai_saku(s, &host);
      // The windows go on answering while the natal pass's index is still being made.
      while (threads > 1 && !indexed.load(std::memory_order_acquire)) {
        host.yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    if (k == 1 || threads == 1) {
      natal.emplace(s, std::max(threads - 1, 1u));
      indexed.store(true, std::memory_order_release);
    }
  });
  link_natal_houses(s, *natal, &host);
  // The windows answer between the last steps too.
  host.yield();
  SurvivalCount survival = ck_dannzetu(s);
  outcome.extinct = survival.extinct;
  outcome.surviving = survival.surviving;
  outcome.surviving_houses = std::move(survival.surviving_houses);
  return outcome;
}

}  // namespace duz
