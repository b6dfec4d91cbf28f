// The create-sample operation: one complete generation run, as the "ｻﾝﾌﾟﾙ作成" button and the
// batch tool start it.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "population/host.h"
#include "population/settings.h"
#include "population/store.h"

namespace duz {

struct RunOutcome {
  // A table became full during the run (the create-sample button reads "メモリオーバー").
  bool capacity_full = false;
  // The founding stage made every founding house; when it did not, the branch stage was skipped.
  bool founding_complete = false;
  // Extinct and surviving lines; counted only once the extinction check is part of the run.
  bool survival_counted = false;
  int32_t extinct = 0;
  int32_t surviving = 0;
};

// Runs the create-sample operation on the store: clears the natal links of the previous sample,
// then make_sample. `boxes` are the texts of the 17 settings boxes (read by make_shoki and written
// back with the values in effect); `clock` gives the generator's seed. Today is the store's.
//
// What exists of the operation today: make_shoki and the founding stage. The branch stage, the
// end-of-stage checks, posthumous names and natal links have their places in run.cpp.
RunOutcome create_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock);

// Both stages of a run: make_shoki, the founding stage and, when the founding stage was complete,
// the branch stage, then the end-of-stage checks.
RunOutcome make_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock);

}  // namespace duz
