// Work split into a few independent slices, run at once.
#pragma once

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

}  // namespace duz
