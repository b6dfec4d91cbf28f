// The store the benchmarks run on: shipped capacities, the dictionaries beside the executables,
// the word tables and a fixed Today.
#pragma once

#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/tdatetime.h"
#include "platform/clock.h"
#include "population/startup.h"
#include "population/store.h"

namespace duz::bench {

inline std::unique_ptr<Store> loaded_store() {
  auto s = std::make_unique<Store>();
  FixedClock clock(encode_date(2026, 12, 30), 0);
  const LoadResult r = start_up(*s, DUZ_DICT_DIR, clock);
  if (!r.ok) {
    std::cerr << r.message << "\n";
    std::exit(1);
  }
  return s;
}

// One store for the whole benchmark program.
inline Store& shared_store() {
  static std::unique_ptr<Store> store = loaded_store();
  return *store;
}

}  // namespace duz::bench
