// The store: the person and house tables, their counters and every program-wide state of a run.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/lazy_array.h"
#include "platform/rng.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/limits.h"
#include "population/records.h"
#include "population/run_requests.h"
#include "population/settings.h"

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
// own lists, so that nothing shared is written and a reader needs only a const store. Block b
// (from 0) is pair b + 1 of BlockTable after get_st_ed: the leading blocks whose first index is
// positive, at most kBlockPairs − 1 of them; a block that the ends list does not reach (the open
// one) ends at −1 and lists nobody. (get_st_ed writes that −1 on the first such pair only; a
// house has at most one open block.) Valid while the house's lists stay as they are.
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

// Given names in the generation blocks of one house, kept by the name check (generation/spouses.cpp)
// so that it need not read the house's records again for every name drawn. make_shoki clears it.
struct NameCache {
  int32_t house = 0;            // the house described; 0: none
  std::size_t blocks_done = 0;  // leading blocks whose every record is in the set
  int32_t open_upto = 0;        // last record of the next block already in the set; 0: none
  std::size_t starts_seen = 0;  // lengths of the block lists when last brought up to date
  std::size_t ends_seen = 0;
  int32_t first_start = 0;      // the lists' first start and last entries then, to notice lists
  int32_t last_start = 0;       // that were rewritten rather than extended
  int32_t last_end = 0;
  std::size_t used = 0;                        // names in the set
  std::vector<std::array<uint64_t, 2>> slots;  // open addressing; {0, 0} marks a free slot
};

// Houses per district among houses 1 … upto, kept by make_juusyo (generation/founding.cpp) for the
// running number of its category code. make_shoki clears it.
struct DistrictTally {
  int32_t upto = 0;
  std::array<int32_t, 10> houses{};  // by district 0 … 9
};

// Per-run state of the generation steps that later steps or the views read, and the caches the
// steps keep for themselves.
struct GenState {
  int32_t ChildCount = 0;
  int32_t BirthLimit = 0;
  int32_t HusbandLimit = 0;
  TDateTime NextBirth = 0;
  int32_t BirthSpread = 0;
  SjisText<10> CurMaleName;
  SjisText<10> CurFemaleName;
  int32_t BranchCursor = 1;
  // A table's capacity stopped a step of the run (the person table given up a record, too short
  // for a remarriage, or full when the branch stage would go on; the house table full).
  bool CapacityFull = false;
  // Position of the run's progress bar: one step per branch house, back to 0 at 10 000.
  int32_t BranchProgress = 0;
  NameCache Names;
  DistrictTally Districts;
};

class Store {
 public:
  // The shipped capacities.
  Store() : Store(kPersonCapacity, kHouseCapacity) {}
  // Smaller tables, for tests of the table-full paths.
  Store(int32_t person_capacity, int32_t house_capacity);

  PersonTable Persons;
  HouseTable Houses;
  int32_t PersonCount = 1;
  int32_t HouseCount = 0;
  std::array<BlockPair, kBlockPairs + 1> BlockTable{};  // pairs 1 … kBlockPairs

  // Fixed word tables, 1-based: occupations 1 … 10 and districts 1 … 9.
  std::array<SjisText<12>, 11> OccupationNames{};
  std::array<SjisText<10>, 10> DistrictNames{};

  TDateTime Today = 0;
  Settings settings;
  Dictionaries dict;
  GenState gen;
  RunRequests requests;
  Rng rng;

  int32_t person_capacity() const { return Persons.capacity(); }
  int32_t house_capacity() const { return static_cast<int32_t>(Houses.size()) - 1; }

  int32_t R(int32_t n) { return rng.R(n); }

  // Unpacks the generation blocks of house h into BlockTable: the starts into the pairs' first
  // members and the ends into their second, each list followed by a −1 mark. Pairs beyond the
  // marks keep what an earlier call left. A house with more blocks than the table holds shows its
  // first kBlockPairs − 1.
  void get_st_ed(int32_t h);
  // The same blocks of house h without BlockTable, for readers (see HouseBlocks).
  HouseBlocks blocks_of(int32_t h) const { return HouseBlocks(Houses[static_cast<std::size_t>(h)]); }

  // Fills OccupationNames and DistrictNames.
  void fill_word_tables();

  // The capacity rule, after a creator has filled the record at PersonCount: advances
  // PersonCount; if that passes the capacity, takes it back, records that the table is full
  // (gen.CapacityFull) and returns false.
  bool commit_person();

  // Clears the tables for a new run (houses' counts and blocks, persons' texts), then
  // HouseCount := 0 and PersonCount := 1.
  void reset_for_run();
};

}  // namespace duz
