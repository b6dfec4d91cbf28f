#include "generation/run.h"

#include "generation/founding.h"

namespace duz {
namespace {

// Steps of the run that are not part of the program yet. Each is called where it belongs, so that
// adding one is a change of its body here and nothing else.

// Branch stage: every person marked "分家" or "独立" from BranchCursor on founds a branch house.
void branch_stage_not_built_yet(Store&, RunHost&) {}

// End of the branch stage: branch counts, the extinct and surviving lines (sets
// outcome.survival_counted, extinct and surviving).
void end_of_stage_not_built_yet(Store&, RunOutcome&) {}

// Posthumous names for every person of every house.
void posthumous_names_not_built_yet(Store&) {}

// Natal-house links for every person who came from another house.
void natal_links_not_built_yet(Store&) {}

}  // namespace

RunOutcome make_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock) {
  RunOutcome outcome;
  host.table_became_full = false;
  make_shoki(s, boxes, clock);
  outcome.founding_complete = founding_stage(s, host);
  if (outcome.founding_complete) {
    s.gen.BranchCursor = 1;
    s.gen.AbortRequested = 0;
    s.gen.PauseRequested = 0;
    branch_stage_not_built_yet(s, host);
    end_of_stage_not_built_yet(s, outcome);
  }
  outcome.capacity_full = host.table_became_full;
  return outcome;
}

RunOutcome create_sample(Store& s, RunHost& host, BoxTexts& boxes, Clock& clock) {
  for (int32_t k = 1; k <= s.PersonCount - 1; ++k) {
    TDateRec2& p = s.Persons[k];
    p.away = 0;
    p.natal_house = 0;
    p.went_to = 0;
    p.natal_person = 0;
  }
  RunOutcome outcome = make_sample(s, host, boxes, clock);
  posthumous_names_not_built_yet(s);
  natal_links_not_built_yet(s);
  outcome.capacity_full = host.table_became_full;
  return outcome;
}

}  // namespace duz
