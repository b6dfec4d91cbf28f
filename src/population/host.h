// What the core asks of the program around it while a run goes on. The GUI implements it with its
// windows; the batch tool and the tests use the quiet default.
#pragma once

namespace duz {

class RunHost {
 public:
  virtual ~RunHost() = default;
  // A table became full: the create-sample button reads "メモリオーバー" and a beep sounds.
  virtual void table_full() { table_became_full = true; }
  // Called before each person the branch stage examines: the GUI processes pending events here.
  virtual void yield() {}

  bool table_became_full = false;
};

}  // namespace duz
