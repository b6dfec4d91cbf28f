// The store: the person and house tables, their counters and every program-wide state of a run.
// Code that only reads the sample takes a Sample (population/sample.h) instead of including this.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/rng.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/limits.h"
#include "population/records.h"
#include "population/run_requests.h"
#include "population/settings.h"
#include "population/tables.h"

namespace duz {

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
  // The seed the generator took at the start of the sample's run (none before a first run), so
  // that what shows or saves the sample can say how to make it again.
  std::optional<uint64_t> Seed;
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
