// The person and house tables and the block view of a house: the record storage that the store
// owns and that readers of the sample walk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/lazy_array.h"
#include "population/limits.h"
#include "population/records.h"

namespace duz {

// The person table: indices 1 … capacity, in anonymous memory that is committed page by page as
// records are written, so an idle program holds almost nothing.
class PersonTable {
 public:
  explicit PersonTable(int32_t capacity) : records_(static_cast<std::size_t>(capacity) + 1), capacity_(capacity) {}

  TDateRec2& operator[](int32_t i) { return records_[static_cast<std::size_t>(i)]; }
  const TDateRec2& operator[](int32_t i) const { return records_[static_cast<std::size_t>(i)]; }
  int32_t capacity() const { return capacity_; }

  // While a run fills the table: pages committed ahead of the writer (see LazyArray).
  bool prefault_ahead() { return records_.prefault_ahead(); }
  void stop_prefault() { records_.stop_prefault(); }
  void written(int32_t i) { records_.written(static_cast<std::size_t>(i) + 1); }

 private:
  LazyArray<TDateRec2> records_;  // slot 0 unused
  int32_t capacity_;
};

// The house table: indices 1 … capacity in the same kind of memory as the person table. A house
// record owns its block lists, so records are constructed in order as they are first reached for
// writing (the non-const operator[] makes every record up to the one asked for); until then the
// const operator[] reads a fresh record, as every record of the table was at the start.
class HouseTable {
 public:
  explicit HouseTable(int32_t capacity);
  ~HouseTable();
  HouseTable(const HouseTable&) = delete;
  HouseTable& operator=(const HouseTable&) = delete;

  TDateRec& operator[](std::size_t i) {
    if (i >= made_.load(std::memory_order_acquire)) make_upto(i);
    return records_[i];
  }
  const TDateRec& operator[](std::size_t i) const {
    return i < made_.load(std::memory_order_acquire) ? records_[i] : fresh_;
  }
  // Slots 0 … capacity.
  std::size_t size() const { return size_; }
  // Records 0 … made() − 1 are constructed; the others are fresh.
  std::size_t made() const { return made_.load(std::memory_order_acquire); }

 private:
  void make_upto(std::size_t i);

  static const TDateRec fresh_;
  TDateRec* records_ = nullptr;  // slot 0 unused
  std::size_t size_ = 0;
  std::atomic<std::size_t> made_{0};
  std::mutex making_;
};

struct BlockPair {
  int32_t first;
  int32_t last;
};

// The generation blocks of one house as a caller of get_st_ed walks them, read from the house's
// own lists, so that nothing shared is written and a reader needs only the sample
// (population/sample.h). Block b (from 0) is pair b + 1 of the store's BlockTable after
// get_st_ed: the leading blocks whose first index is positive, at most kBlockPairs − 1 of them; a
// block that the ends list does not reach (the open one) ends at −1 and lists nobody. (get_st_ed
// writes that −1 on the first such pair only; a house has at most one open block.) Valid while
// the house's lists stay as they are.
class HouseBlocks {
 public:
  explicit HouseBlocks(const TDateRec& house);
  std::size_t size() const { return count_; }
  BlockPair operator[](std::size_t b) const { return {starts_[b], b < ends_.size() ? ends_[b] : -1}; }

 private:
  const std::vector<int32_t>& starts_;
  const std::vector<int32_t>& ends_;
  std::size_t count_ = 0;
};

}  // namespace duz
