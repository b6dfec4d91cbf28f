// Commits the pages of a lazily mapped region on a helper thread, a bounded distance ahead of a
// writer that fills the region from the front: the writer then rarely waits for the kernel to zero
// a fresh page, and no more than the lead is committed before it is written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>

namespace duz {

class PrefaultAhead {
 public:
  // Pages are committed in steps of kStep (a huge page), up to `lead` bytes past the writer.
  static constexpr std::size_t kStep = std::size_t{2} << 20;
  static constexpr std::size_t kDefaultLead = std::size_t{16} << 20;

  // region: the start of `bytes` mapped bytes, page aligned.
  PrefaultAhead(void* region, std::size_t bytes, std::size_t lead = kDefaultLead);
  // Stops the helper (after the step it is making, if any) and joins it.
  ~PrefaultAhead();
  PrefaultAhead(const PrefaultAhead&) = delete;
  PrefaultAhead& operator=(const PrefaultAhead&) = delete;

  // The writer has written the region's first `offset` bytes. Costs a compare unless the helper
  // waits for the writer to come this far.
  void reached(std::size_t offset) {
    if (offset >= wake_at_.load(std::memory_order_relaxed)) wake(offset);
  }

  // Bytes committed from the start so far (for the benchmarks: the lead actually kept).
  std::size_t committed() const { return committed_.load(std::memory_order_relaxed); }

 private:
  void wake(std::size_t offset);
  void run();

  char* const region_;
  const std::size_t bytes_;
  const std::size_t lead_;
  std::atomic<std::size_t> wake_at_{0};
  std::atomic<std::size_t> committed_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t mark_ = 0;  // under mutex_: the writer's offset when it last woke the helper
  std::size_t wanted_ = 0;  // under mutex_: the offset the helper waits for
  bool stop_ = false;     // under mutex_
  std::thread thread_;
};

}  // namespace duz
