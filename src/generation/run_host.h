// What the core tells the program around it while a run goes on. The GUI implements it with its
// windows; the batch tool and the tests use the quiet default. A host only hears of things: what
// the run's result depends on is kept by the core in the store and the run's outcome.
#pragma once

#include <cstdint>

#include "generation/extinction.h"
#include "population/settings.h"

namespace duz {

class Store;

class RunHost {
 public:
  virtual ~RunHost() = default;
  // A table became full: the create-sample button reads "メモリオーバー" and a beep sounds.
  virtual void table_full() {}
  // The person table ran out during a wife's remarriage: a beep sounds, but the caption keeps its
  // text.
  virtual void beep() {}
  // Called before each person the branch stage examines: the GUI processes pending events here.
  virtual void yield() {}

  // The branch stage made a house and moved the run's progress bar to `position`
  // (0 … kProgressRange − 1).
  virtual void progress(int /*position*/) {}
  // Every kProgressRange branch houses: the popup's counters of houses and persons made so far.
  virtual void progress_counters(int /*houses*/, int /*persons*/) {}

  // The settings were read; `boxes` holds the values in effect, to be shown in the boxes.
  virtual void settings_in_effect(const BoxTexts& /*boxes*/) {}
  // The window enters its busy state for a stage (also before a resumed branch stage).
  virtual void stage_starts() {}
  // The branch stage begins: the progress popup appears with its pause button.
  virtual void branch_stage_starts() {}
  // A branch stage ended without a pause: the window is enabled again; `restore_caption` is false
  // after a full person table, when the create-sample button keeps "メモリオーバー".
  virtual void stage_ended(bool /*restore_caption*/) {}
  // The end of a branch stage, paused or not: the lists and counters show the sample as it stands.
  virtual void results_ready(const SurvivalCount& /*survival*/) {}
  // The run is over and no pause is pending: the popup and the run's progress bar go away.
  virtual void run_window_closes() {}
  // The last steps of the create-sample operation (posthumous names, then natal-house links) have
  // done `done` of their `total` items; each step counts from 0 again. Called for every item, so
  // the GUI can keep its window alive; it must not change the store.
  virtual void finishing(int32_t /*done*/, int32_t /*total*/) {}
};

}  // namespace duz
