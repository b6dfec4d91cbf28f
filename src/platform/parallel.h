// Work split into a few independent slices, run at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace duz {

// Calls work(k) for every k in 0 … count − 1, each on a thread of its own but slice 0, which runs
// on the calling thread, and returns when all are done. An exception thrown by a slice is thrown
// again here (the first slice's that threw), after every slice has ended.
template <class Work>
void run_slices(std::size_t count, Work&& work) {
  std::vector<std::exception_ptr> failed(count);
  auto guarded = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(count);
    for (std::size_t k = 1; k < count; ++k) helpers.emplace_back(guarded, k);
    if (count > 0) guarded(0);
  }
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
}

// Threads the machine runs at once (at least 1).
inline unsigned hardware_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

// Slices for n items of at least min_size items each, at most `most` (and at least 1 however few
// the items are).
inline std::size_t slice_count(std::size_t n, std::size_t min_size, std::size_t most) {
  return std::clamp<std::size_t>(n / min_size, 1, std::max<std::size_t>(most, 1));
}

// Splits [0, n) into `count` consecutive ranges of nearly equal size and calls work(k, begin, end)
// for the k-th of them as run_slices does (range 0 on the calling thread).
template <class Work>
void run_ranges(std::size_t n, std::size_t count, Work&& work) {
  run_slices(count, [&](std::size_t k) { work(k, n * k / count, n * (k + 1) / count); });
}

}  // namespace duz
