// The capacity rule of the steps that make records: a full table is recorded in the run's state
// and the host told.
#pragma once

#include "generation/run_host.h"
#include "population/store.h"

namespace duz {

// A table's capacity stopped a step: recorded for the run's outcome, and the host told.
inline void table_full(Store& s, RunHost& host) {
  s.gen.CapacityFull = true;
  host.table_full();
}
// The person table was too short for a step that needs more than one record: recorded like a
// full table; the host only beeps.
inline void table_short(Store& s, RunHost& host) {
  s.gen.CapacityFull = true;
  host.beep();
}
// The capacity rule after a creator filled the record at PersonCount (Store::commit_person), with
// the host told when the record was given up.
inline bool commit_person(Store& s, RunHost& host) {
  if (s.commit_person()) return true;
  table_full(s, host);
  return false;
}

}  // namespace duz
