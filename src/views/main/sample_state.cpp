/*
 * Announces a state only when it differs from the last one, and reduces those changes to the start
 * and end of a run for the windows that follow.
 */
#include "views/main/sample_state.h"

namespace duz::views {

void SampleState::set(State state) {
  if (state == state_) return;
  state_ = state;
  Q_EMIT changed(state_);
}

void follow_sample(const SampleState& state, QObject* context, std::function<void()> rewriting,
                   std::function<void()> rewritten) {
  QObject::connect(&state, &SampleState::changed, context,
                   [&state, busy = state.runInProgress(), rewriting = std::move(rewriting),
                    rewritten = std::move(rewritten)](SampleState::State) mutable {
                     // Running to Finishing stays busy and Idle to Saving stays not busy, so
                     // neither calls anything.
                     if (state.runInProgress() == busy) return;
                     busy = state.runInProgress();
                     if (busy) rewriting();
                     else rewritten();
                   });
}

}  // namespace duz::views
