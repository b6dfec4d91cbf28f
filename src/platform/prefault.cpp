/*
 * The helper populates pages up to the writer's mark plus the lead, then sleeps. The writer's
 * reached() compares its offset with wake_at_ and calls wake() at that threshold. Destruction
 * joins the helper.
 */
#include "platform/prefault.h"

#include <sys/mman.h>

#include <algorithm>

namespace duz {

PrefaultAhead::PrefaultAhead(void* region, std::size_t bytes, std::size_t lead)
    : region_(static_cast<char*>(region)), bytes_(bytes), lead_(std::max(lead, kStep)) {
  thread_ = std::thread([this] { run(); });
}

PrefaultAhead::~PrefaultAhead() {
  {
    // Under the mutex, the stop cannot slip between the helper's check and its wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_one();
  thread_.join();
}

void PrefaultAhead::wake(std::size_t offset) {
  {
    std::lock_guard lock(mutex_);
    mark_ = offset;
    // Until the helper sets a new threshold, further reached() calls take no lock.
    wake_at_.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
  }
  cv_.notify_one();
}

void PrefaultAhead::run() {
  std::size_t done = 0;
  std::unique_lock lock(mutex_);
  while (!stop_ && done < bytes_) {
    const std::size_t target = std::min(bytes_, mark_ + lead_);
    lock.unlock();
    while (done < target) {
      const std::size_t n = std::min(kStep, bytes_ - done);
      // A kernel without this advice (before Linux 5.14) refuses it: the writer faults as before.
      if (madvise(region_ + done, n, MADV_POPULATE_WRITE) != 0) return;
      done += n;
      committed_.store(done, std::memory_order_relaxed);
      if (done < target) {
        std::lock_guard check(mutex_);
        if (stop_) return;
      }
    }
    lock.lock();
    // Woken again once the writer is a step into the lead.
    wanted_ = done - lead_ + kStep > done ? 0 : done - lead_ + kStep;
    // With a 16 MiB lead and done at 16 MiB, wanted_ is 2 MiB.
    wake_at_.store(wanted_, std::memory_order_relaxed);
    cv_.wait(lock, [&] { return stop_ || mark_ >= wanted_; });
  }
}

}  // namespace duz
