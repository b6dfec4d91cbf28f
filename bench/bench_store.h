// The store the benchmarks run on: shipped capacities, the dictionaries beside the executables,
// the word tables and a fixed Today.
#pragma once

#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/store.h"

namespace duz::bench {

inline std::unique_ptr<Store> loaded_store() {
  auto s = std::make_unique<Store>();
  const LoadResult r = load_data(s->dict, DUZ_DICT_DIR);
  if (!r.ok) {
    std::cerr << r.message << "\n";
    std::exit(1);
  }
  s->fill_word_tables();
  s->Today = encode_date(2026, 12, 30);
  return s;
}

// One store for the whole benchmark program.
inline Store& shared_store() {
  static std::unique_ptr<Store> store = loaded_store();
  return *store;
}

}  // namespace duz::bench
