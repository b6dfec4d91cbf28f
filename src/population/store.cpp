/*
 * Creates and destroys stores, binds the read-only Sample to one, and keeps the person and house
 * tables in step with their counts. PersonCount is the index of the next record to fill, so the
 * persons present are 1 … PersonCount − 1. commit_person moves it on after a record is filled, and
 * reset_for_run puts it back to 1.
 */
#include "population/store.h"

#include "platform/parallel.h"
#include "population/sample.h"
#include "population/store_ptr.h"

namespace duz {

Store::Store(int32_t person_capacity, int32_t house_capacity) : Persons(person_capacity), Houses(house_capacity) {}

void StoreDelete::operator()(Store* s) const { delete s; }

StorePtr new_store() { return StorePtr(new Store()); }

StorePtr new_store(int32_t person_capacity, int32_t house_capacity) {
  return StorePtr(new Store(person_capacity, house_capacity));
}

// Members are bound as references, so later changes in the store show through; Seed and
// CapacityFull come from its generator state.
Sample::Sample(const Store& s)
    : Persons(s.Persons),
      Houses(s.Houses),
      PersonCount(s.PersonCount),
      HouseCount(s.HouseCount),
      OccupationNames(s.OccupationNames),
      DistrictNames(s.DistrictNames),
      Today(s.Today),
      settings(s.settings),
      dict(s.dict),
      Seed(s.gen.Seed),
      CapacityFull(s.gen.CapacityFull) {}

// Spreads house h's block lists into the shared BlockTable from slot 1, closing each column with
// its own −1. Starts {5, 9} with ends {8} give first = 5, 9, −1 and last = 8, −1, so an open last
// block reads −1 as its end. Slots beyond the −1 keep what an earlier house left there.
void Store::get_st_ed(int32_t h) {
  const TDateRec& house = Houses[static_cast<std::size_t>(h)];
  auto unpack = [&](const std::vector<int32_t>& list, int32_t BlockPair::*member) {
    std::size_t k = 1;
    for (; k <= list.size() && k < kBlockPairs; ++k) BlockTable[k].*member = list[k - 1];
    BlockTable[k].*member = -1;
  };
  unpack(house.block_starts, &BlockPair::first);
  unpack(house.block_ends, &BlockPair::last);
}

void Store::fill_word_tables() {
  static constexpr const char* occupations[] = {"百姓", "漁師", "足軽", "商家", "小作",
                                                "名主", "武将", "医者", "坊主", "地主"};
  static constexpr const char* districts[] = {"関ヶ原", "川中島", "桶狭間", "長久手", "賤ヶ岳", "？", "？", "？", "？"};
  for (std::size_t i = 0; i < 10; ++i) OccupationNames[i + 1] = sj(occupations[i]);
  for (std::size_t i = 0; i < 9; ++i) DistrictNames[i + 1] = sj(districts[i]);
}

// With capacity 100, a count of 99 moves to 100 and succeeds; the next call steps back to 100 and
// returns false, so the record just filled stays uncounted.
bool Store::commit_person() {
  ++PersonCount;
  Persons.written(PersonCount);
  if (PersonCount > person_capacity()) {
    --PersonCount;
    gen.CapacityFull = true;
    return false;
  }
  return true;
}

void Store::reset_for_run() {
  for (int32_t h = 1; h <= HouseCount; ++h) {
    TDateRec& house = Houses[static_cast<std::size_t>(h)];
    house.branch_count = -1;
    house.block_starts.clear();
    house.block_ends.clear();
  }
  // Persons 1 … PersonCount: the record at PersonCount is included, as the reset always did.
  const auto last = static_cast<std::size_t>(PersonCount < person_capacity() ? PersonCount : person_capacity());
  // Slices cover separate records, so the threads need no lock. Fields not named here keep their
  // values from the last run.
  run_ranges(last, slice_count(last, 1 << 16, hardware_threads()),
             [this](std::size_t, std::size_t begin, std::size_t end) {
               for (std::size_t i = begin; i < end; ++i) {
                 TDateRec2& p = Persons[static_cast<int32_t>(i + 1)];
                 p.name.clear();
                 p.relation.clear();
                 p.remark.clear();
                 p.kaimyou.clear();
                 p.death_age = -1;
                 p.marriage_age = 0;
                 p.away = 0;
               }
             });
  // The counts are reset last because both loops above take their bounds from them.
  HouseCount = 0;
  PersonCount = 1;
}

}  // namespace duz
