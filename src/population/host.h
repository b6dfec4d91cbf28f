// What the core asks of the program around it while a run goes on. The GUI implements it with its
// windows; the batch tool and the tests use the quiet default.
#pragma once

#include <cstdint>

#include "population/settings.h"

namespace duz {

struct SurvivalCount;

class RunHost {
 public:
  virtual ~RunHost() = default;
  // A table became full: the create-sample button reads "メモリオーバー" and a beep sounds.
  virtual void table_full() { table_became_full = true; }
  // The person table ran out during a wife's remarriage: a beep sounds, but the caption keeps its
  // text. The quiet host records it like any full table.
  virtual void beep() { table_became_full = true; }
  // Called before each person the branch stage examines: the GUI processes pending events here.
  virtual void yield() {}

  // The branch stage made a house and moved the run's progress bar to `position` (0 … 9 999).
  virtual void progress(int /*position*/) {}
  // Every 10 000 branch houses: the popup's counters of houses and persons made so far.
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

  bool table_became_full = false;
};

}  // namespace duz
