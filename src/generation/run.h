// The create-sample operation: one complete generation run, as the "ｻﾝﾌﾟﾙ作成" button and the
// batch tool start it, and the end of its branch stage.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <cstdint>
#include <vector>

#include "generation/run_host.h"
#include "platform/clock.h"
#include "population/settings.h"

namespace duz {

class Store;

struct RunOutcome {
  // A table's capacity stopped some step of the run (GenState::CapacityFull): the create-sample
  // button reads "メモリオーバー", the batch summary says capacity_full.
  bool capacity_full = false;
  // The founding stage made every founding house; when it did not, the branch stage was skipped.
  bool founding_complete = false;
  // The branch stage ended on a pause request; resume_branch_stage goes on with it.
  bool paused = false;
  // Extinct and surviving lines: as the end of the branch stage counted them, and after
  // create_sample as the whole operation left them (the natal links made after the stage take a
  // matched member out of the family, which can end a line).
  int32_t extinct = 0;
  int32_t surviving = 0;
  // The surviving houses in ascending order, as create_sample leaves them (empty after the
  // stages alone).
  std::vector<int32_t> surviving_houses;
};

// The create-sample operation: clears the natal links of the previous sample, make_sample, then
// the posthumous names and the natal-house links of every person made, and the lines counted
// again as the operation leaves them. `boxes` are the texts of
// the 17 settings boxes (read by make_shoki and written back with the values in effect; the host
// hears of them through settings_in_effect); `clock` gives the generator's seed. Today is the
// store's.
RunOutcome create_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock);

// Both stages of a run: make_shoki, the founding stage and, when it was complete, the branch stage,
// which ends with end_bunnkke.
RunOutcome make_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock);

// The branch stage from BranchCursor, then end_bunnkke: the start of a run's branch stage and the
// popup's resume both go through here.
void resume_branch_stage(Store& s, RunHost& host, RunOutcome& outcome);

// The end of a branch stage, however it ended: the window's state (through the host), the branch
// counts of a sample below 10 000 houses, and the extinct and surviving lines.
void end_bunnkke(Store& s, RunHost& host, RunOutcome& outcome);

}  // namespace duz
