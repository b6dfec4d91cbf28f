/*
 * Checks the store's fixed-capacity tables: their empty state, how records are committed up to the
 * capacity, and what a reset clears. Records count from 1, and PersonCount is the next free record
 * while HouseCount is the last one used, so a fresh store has 1 and 0. get_st_ed unpacks a house's
 * block lists into the one shared BlockTable, where values from earlier calls can remain.
 */
#include <gtest/gtest.h>

#include <memory>

#include "population/store.h"

using namespace duz;

namespace {
std::unique_ptr<Store> small_store(int32_t persons = 100, int32_t houses = 10) {
  return std::make_unique<Store>(persons, houses);
}
}  // namespace

TEST(Store, FreshTablesAreEmpty) {
  auto s = small_store();
  EXPECT_EQ(s->PersonCount, 1);
  EXPECT_EQ(s->HouseCount, 0);
  // An unused house is marked by -1, since 0 is a possible count.
  for (int32_t h = 1; h <= s->house_capacity(); ++h) EXPECT_EQ(s->Houses[static_cast<std::size_t>(h)].branch_count, -1);
  EXPECT_EQ(s->Persons[100].name.size(), 0u);  // the last slot is addressable and zero
}

TEST(Store, ShippedCapacities) {
  Store s;
  EXPECT_EQ(s.person_capacity(), 5'537'827);
  EXPECT_EQ(s.house_capacity(), 510'958);
  s.Persons[5'537'827].death_age = 3;  // the last record exists
  EXPECT_EQ(s.Persons[5'537'827].death_age, 3);
}

// Starts and ends are copied separately, each closed by its own -1. Starts {5, 9} put the mark in
// pair 3 and ends {8} put it in pair 2, so the open block reads 9, -1. Readers must stop at the
// first -1.
TEST(Store, GetStEdUnpacksOpenAndClosedBlocks) {
  auto s = small_store();
  TDateRec& h = s->Houses[1];
  h.block_starts = {5, 9};
  h.block_ends = {8};
  s->BlockTable[3] = {77, 88};
  s->get_st_ed(1);
  EXPECT_EQ(s->BlockTable[1].first, 5);
  EXPECT_EQ(s->BlockTable[1].last, 8);
  EXPECT_EQ(s->BlockTable[2].first, 9);
  EXPECT_EQ(s->BlockTable[2].last, -1);
  EXPECT_EQ(s->BlockTable[3].first, -1);
  EXPECT_EQ(s->BlockTable[3].last, 88);  // beyond the marks: what the earlier call left
  EXPECT_EQ(block_list_text(h.block_starts), "5,9,");

  s->get_st_ed(2);  // empty lists
  EXPECT_EQ(s->BlockTable[1].first, -1);
  EXPECT_EQ(s->BlockTable[1].last, -1);
  EXPECT_EQ(s->BlockTable[2].first, 9);
}

// The last pair is kept for the closing mark, so at most kBlockPairs - 1 blocks are unpacked and
// the rest of a longer list is dropped.
TEST(Store, GetStEdNeverWritesPastTheTable) {
  auto s = small_store();
  TDateRec& h = s->Houses[1];
  for (int32_t i = 1; i <= 1000; ++i) {
    h.block_starts.push_back(i);
    h.block_ends.push_back(i);
  }
  s->get_st_ed(1);
  EXPECT_EQ(s->BlockTable[kBlockPairs - 1].first, kBlockPairs - 1);
  EXPECT_EQ(s->BlockTable[kBlockPairs].first, -1);
  EXPECT_EQ(s->BlockTable[kBlockPairs].last, -1);
}

// With capacity 3 the count goes 1, 2, 3 and two persons are kept. Reaching 3 does not yet raise
// CapacityFull; the refused third commit does, and leaves the count alone.
TEST(Store, CapacityRule) {
  auto s = small_store(3, 2);
  EXPECT_TRUE(s->commit_person());  // record 1
  EXPECT_TRUE(s->commit_person());  // record 2
  EXPECT_FALSE(s->gen.CapacityFull);
  EXPECT_EQ(s->PersonCount, 3);
  EXPECT_FALSE(s->commit_person());  // record 3 is given up
  EXPECT_EQ(s->PersonCount, 3);
  EXPECT_TRUE(s->gen.CapacityFull);
}

// Clearing covers records 1 to PersonCount inclusive, because the record at PersonCount may be
// partly filled without being committed. Record 4 lies beyond it and keeps its name. Fields that a
// reset leaves alone, such as birth and name_holder, must be set anew by whoever fills the record.
TEST(Store, ResetForRun) {
  auto s = small_store();
  s->PersonCount = 3;
  s->HouseCount = 1;
  for (int32_t i = 1; i <= 3; ++i) {
    s->Persons[i].name = "x";
    s->Persons[i].remark = "r";
    s->Persons[i].death_age = 50;
    s->Persons[i].marriage_age = 20;
    s->Persons[i].away = 1;
    s->Persons[i].birth = 100;
  }
  s->Persons[4].name = "untouched";
  s->Houses[1].branch_count = 4;
  s->Houses[1].block_starts = {1};
  s->Houses[1].name_holder = 1;
  s->reset_for_run();
  EXPECT_EQ(s->PersonCount, 1);
  EXPECT_EQ(s->HouseCount, 0);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_TRUE(s->Persons[i].name.empty());
    EXPECT_TRUE(s->Persons[i].remark.empty());
    EXPECT_EQ(s->Persons[i].death_age, -1);
    EXPECT_EQ(s->Persons[i].marriage_age, 0);
    EXPECT_EQ(s->Persons[i].away, 0);
    EXPECT_EQ(s->Persons[i].birth, 100);  // other fields keep the previous run's values
  }
  EXPECT_EQ(s->Persons[4].name, std::string_view("untouched"));
  EXPECT_EQ(s->Houses[1].branch_count, -1);
  EXPECT_TRUE(s->Houses[1].block_starts.empty());
  EXPECT_EQ(s->Houses[1].name_holder, 1);  // not cleared by a reset
}

TEST(Store, FixedWordTables) {
  auto s = small_store();
  s->fill_word_tables();
  // Entries count from 1, and utf8() converts the stored text for the comparison.
  EXPECT_EQ(utf8(s->OccupationNames[1].view()), "百姓");
  EXPECT_EQ(utf8(s->OccupationNames[10].view()), "地主");
  EXPECT_EQ(utf8(s->DistrictNames[5].view()), "賤ヶ岳");
  EXPECT_EQ(utf8(s->DistrictNames[9].view()), "？");
}
