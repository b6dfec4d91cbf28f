// What the core asks of the program around it while a run goes on. The GUI implements it with its
// windows; the batch tool and the tests use the quiet default.
#pragma once

namespace duz {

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

  bool table_became_full = false;
};

}  // namespace duz
