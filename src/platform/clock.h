// The clock, injected: the program reads the system's, a test or the batch tool fixes it.
#pragma once

#include <cstdint>

#include "platform/tdatetime.h"

namespace duz {

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time as a day count.
  virtual TDateTime now() = 0;
  // A seed for the random generator, taken from the clock.
  virtual uint64_t seed() = 0;
};

class SystemClock final : public Clock {
 public:
  TDateTime now() override;
  // Below 2^53, so that the seed shown, saved or printed as a JSON number reads back exactly.
  uint64_t seed() override;
};

// A clock that always says the same: tests and reproducible batch runs.
class FixedClock final : public Clock {
 public:
  FixedClock(TDateTime now, uint64_t seed) : now_(now), seed_(seed) {}
  TDateTime now() override { return now_; }
  uint64_t seed() override { return seed_; }

 private:
  TDateTime now_;
  uint64_t seed_;
};

}  // namespace duz
