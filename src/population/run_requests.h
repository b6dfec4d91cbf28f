// What the progress popup asks of a running branch stage.
#pragma once

#include <cstdint>

namespace duz {

// The two requests the progress popup makes of a running branch stage, tested before each person.
// The popup holds these alone, apart from the run's own state and caches (GenState).
struct RunRequests {
  std::uint8_t AbortRequested = 0;
  std::uint8_t PauseRequested = 0;
};

}  // namespace duz
