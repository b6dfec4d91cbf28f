// Work split into a few independent slices, run at once.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <span>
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

// Memory that one thread writes all the time is kept apart from another's by this alignment (of
// the state each slice keeps): two threads writing the same cache line (a string's length, a flag)
// slow each other down many times.
inline constexpr std::size_t kOwnCacheLine = 128;

namespace detail {
inline thread_local unsigned processor_share = 0;  // 0: no share set on this thread
}

// Threads the machine runs at once for this process (at least 1): the processors it may run on,
// fewer than the machine's when it is pinned to some (taskset, a container's CPU set), and no more
// than the calling thread's share (ProcessorShare) where it has one.
// A share of one asks the system nothing: the workers of a many-temple run ask this many times for
// every temple, and the machine's count is read from a file of /sys (std::thread's) only where the
// processor set cannot be had.
inline unsigned hardware_threads() {
  const unsigned share = detail::processor_share;
  if (share == 1) return 1;
  unsigned n = 0;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) n = static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  else n = std::max(1u, std::thread::hardware_concurrency());
  return share != 0 ? std::min(n, share) : n;
}

// While it lives, the calling thread's work counts `threads` processors as its own (at least 1):
// the workers of a pool that keeps every processor busy each take their share, so that the
// parallel steps of their work split no further than that and start no threads of their own.
class ProcessorShare {
 public:
  explicit ProcessorShare(unsigned threads) : before_(detail::processor_share) {
    detail::processor_share = std::max(1u, threads);
  }
  ~ProcessorShare() { detail::processor_share = before_; }
  ProcessorShare(const ProcessorShare&) = delete;
  ProcessorShare& operator=(const ProcessorShare&) = delete;

 private:
  unsigned before_;
};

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

// Splits [0, n) into `count` consecutive ranges of about equal total weight, for items whose costs
// differ: weight(i) ≥ 0 is the cost of item i. Range k is [bounds[k], bounds[k + 1]); it ends at the
// first item by which the ranges so far reach (k + 1) / count of the whole weight, and the last
// range takes the rest. A range may be empty (an item may outweigh several ranges' share).
template <class Weight>
std::vector<std::size_t> weighted_bounds(std::size_t n, std::size_t count, Weight&& weight) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += weight(i);
  std::vector<std::size_t> bounds(count + 1, 0);
  std::size_t i = 0, seen = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t upto = total * (k + 1) / count;
    while (i < n && (seen < upto || k + 1 == count)) seen += weight(i++);
    bounds[k + 1] = i;
  }
  return bounds;
}

// Calls work(k, bounds[k], bounds[k + 1]) for each range of weighted_bounds as run_slices does
// (range 0 on the calling thread).
template <class Work>
void run_ranges(std::span<const std::size_t> bounds, Work&& work) {
  if (bounds.empty()) return;
  run_slices(bounds.size() - 1, [&](std::size_t k) { work(k, bounds[k], bounds[k + 1]); });
}

// The lists that slices made, each of its own, joined in slice order.
template <class T>
std::vector<T> joined(const std::vector<std::vector<T>>& parts) {
  std::size_t total = 0;
  for (const std::vector<T>& part : parts) total += part.size();
  std::vector<T> all;
  all.reserve(total);
  for (const std::vector<T>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace duz
