#include "views/main/sample_state.h"

namespace duz::views {

void SampleState::set(State state) {
  if (state == state_) return;
  state_ = state;
  Q_EMIT changed(state_);
}

}  // namespace duz::views
