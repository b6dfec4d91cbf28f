// The batch tool's many-temple run (--temples): every temple a one-temple run of its own seed and
// settings, made by a pool of workers and written in temple order.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/batch_common.h"
#include "app/batch_options.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/settings.h"

namespace duz {

struct TempleRunStart {
  const BatchOptions& options;
  uint64_t seed;                // the run's seed
  TDateTime today;              // every temple's Today
  const Dictionaries& dict;     // read once for all the temples
  const BoxTexts& base;         // the boxes as --set and the [set] table typed them
  const std::string& settings;  // the base settings for the summary, as JSON members
  std::chrono::steady_clock::time_point started;
};

// Makes and writes the temples; returns the exit status (0, 1 when a file, the database or the
// server failed, 2 for a --vary range outside its setting's accepted numbers).
int run_temples(const TempleRunStart& run, Console& console);

}  // namespace duz
