/*
 * Builds house records on demand in lazily mapped memory and tears down exactly those built, and
 * counts the leading blocks that a house's view shows.
 */
#include "population/tables.h"

#include <algorithm>
#include <memory>
#include <new>

namespace duz {

const TDateRec HouseTable::fresh_{};

HouseTable::HouseTable(int32_t capacity) : size_(static_cast<std::size_t>(capacity) + 1) {
  records_ = static_cast<TDateRec*>(map_lazily(size_ * sizeof(TDateRec)));
}

HouseTable::~HouseTable() {
  std::destroy_n(records_, made_.load(std::memory_order_acquire));
  unmap_lazily(records_, size_ * sizeof(TDateRec));
}

// The lock keeps two callers from constructing one slot. made_ is stored with release after the
// constructions, so whoever loads it with acquire finds finished records.
void HouseTable::make_upto(std::size_t i) {
  const std::lock_guard lock(making_);
  std::size_t made = made_.load(std::memory_order_relaxed);
  const std::size_t upto = std::min(i + 1, size_);
  for (; made < upto; ++made) new (&records_[made]) TDateRec();
  made_.store(made, std::memory_order_release);
}

HouseBlocks::HouseBlocks(const TDateRec& house) : starts_(house.block_starts), ends_(house.block_ends) {
  const std::size_t most = std::min(starts_.size(), static_cast<std::size_t>(kBlockPairs - 1));
  while (count_ < most && starts_[count_] > 0) ++count_;
}

}  // namespace duz
