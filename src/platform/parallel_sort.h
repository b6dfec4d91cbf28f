// Sorting millions of elements on several threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/parallel.h"

namespace duz {

// Sorts v by `less`: slices of at least min_slice elements sorted at once, then merged in pairs,
// the pairs of each round at once. Where no two elements are equivalent under `less` (a key that
// ends with a record index) the result is the one order std::sort gives.
template <class T, class Less>
void parallel_sort(std::vector<T>& v, Less less, std::size_t min_slice = 65'536) {
  const std::size_t n = v.size();
  const std::size_t count = slice_count(n, min_slice, hardware_threads());
  if (count <= 1) {
    std::sort(v.begin(), v.end(), less);
    return;
  }
  // Run k is [bounds[k], bounds[k + 1]).
  std::vector<std::size_t> bounds(count + 1);
  for (std::size_t k = 0; k <= count; ++k) bounds[k] = n * k / count;
  const auto at = [](std::vector<T>& x, std::size_t i) { return x.begin() + static_cast<std::ptrdiff_t>(i); };
  run_slices(count, [&](std::size_t k) { std::sort(at(v, bounds[k]), at(v, bounds[k + 1]), less); });
  std::vector<T> other(n);
  std::vector<T>* from = &v;
  std::vector<T>* to = &other;
  while (bounds.size() > 2) {
    const std::size_t runs = bounds.size() - 1;
    const std::size_t pairs = (runs + 1) / 2;
    run_slices(pairs, [&](std::size_t p) {
      const std::size_t first = bounds[2 * p], middle = bounds[std::min(2 * p + 1, runs)],
                        last = bounds[std::min(2 * p + 2, runs)];
      std::merge(at(*from, first), at(*from, middle), at(*from, middle), at(*from, last), at(*to, first), less);
    });
    std::vector<std::size_t> merged;
    for (std::size_t p = 0; p < pairs; ++p) merged.push_back(bounds[2 * p]);
    merged.push_back(n);
    bounds = std::move(merged);
    std::swap(from, to);
  }
  if (from != &v) v.swap(other);
}

}  // namespace duz
