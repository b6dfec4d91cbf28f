#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "gen_fixture.h"
#include "generation/run.h"
#include "population/store.h"

using namespace duz;

namespace duz {
bool operator==(const BlockPair& a, const BlockPair& b) { return a.first == b.first && a.last == b.last; }
}  // namespace duz

namespace {
duz::test::StorePtr small_store(int32_t persons = 100, int32_t houses = 10) {
  return duz::test::new_store(persons, houses);
}
}  // namespace

TEST(Store, FreshTablesAreEmpty) {
  auto s = small_store();
  EXPECT_EQ(s->PersonCount, 1);
  EXPECT_EQ(s->HouseCount, 0);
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

// Records are made in order when first written; a record not yet made reads as a fresh one, and
// one made keeps what was written through later reads and writes of other houses.
TEST(Store, HouseRecordsReadFreshUntilWritten) {
  Store s;
  const Store& read = s;
  const std::size_t last = static_cast<std::size_t>(s.house_capacity());
  EXPECT_EQ(read.Houses[last].branch_count, -1);
  EXPECT_TRUE(read.Houses[last].block_starts.empty());
  EXPECT_LT(s.Houses.made(), 2u);

  s.Houses[3].surname = sj("山田");
  s.Houses[3].block_starts = {2, 9};
  s.Houses[3].branch_count = 4;
  EXPECT_EQ(s.Houses.made(), 4u);
  for (std::size_t h = 1; h < 3; ++h) {
    EXPECT_EQ(read.Houses[h].branch_count, -1) << h;
    EXPECT_EQ(read.Houses[h].surname.size(), 0u) << h;
  }
  s.Houses[last].phone = sj("0123");  // makes every record up to the last
  EXPECT_EQ(s.Houses.made(), last + 1);
  EXPECT_EQ(read.Houses[3].surname.view(), sj("山田"));
  EXPECT_EQ(read.Houses[3].block_starts, (std::vector<int32_t>{2, 9}));
  EXPECT_EQ(read.Houses[3].branch_count, 4);
  EXPECT_EQ(read.Houses[last - 1].branch_count, -1);
  EXPECT_EQ(read.Houses[last].phone.view(), sj("0123"));
}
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

// The reader's blocks of house h against the pairs get_st_ed unpacks (with whatever earlier calls
// left in the table): block b is pair b + 1, and the pair after the last block ends the walk.
void expect_blocks_as_unpacked(Store& s, int32_t h) {
  s.get_st_ed(h);
  const HouseBlocks blocks = std::as_const(s).blocks_of(h);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    EXPECT_EQ(blocks[b].first, s.BlockTable[b + 1].first) << "house " << h << ", block " << b + 1;
    EXPECT_EQ(blocks[b].last, s.BlockTable[b + 1].last) << "house " << h << ", block " << b + 1;
  }
  EXPECT_LE(s.BlockTable[blocks.size() + 1].first, 0) << "house " << h << " has more blocks";
}

std::vector<BlockPair> all_blocks(const Store& s, int32_t h) {
  const HouseBlocks blocks = s.blocks_of(h);
  std::vector<BlockPair> out;
  for (std::size_t b = 0; b < blocks.size(); ++b) out.push_back(blocks[b]);
  return out;
}

TEST(Store, BlocksOfReadsTheBlocksAsGetStEdUnpacksThem) {
  struct Case {
    const char* what;
    std::vector<int32_t> starts, ends;
    std::vector<BlockPair> blocks;
  };
  std::vector<int32_t> many;
  for (int32_t i = 1; i <= kBlockPairs + 20; ++i) many.push_back(i);
  const Case cases[] = {
      {"closed and open blocks", {5, 9}, {8}, {{5, 8}, {9, -1}}},
      {"no blocks", {}, {}, {}},
      {"a start that is not positive ends the walk", {5, 0, 9}, {6, 7, 8}, {{5, 6}}},
      {"more ends than starts", {3}, {4, 5}, {{3, 4}}},
  };
  for (const Case& c : cases) {
    auto s = small_store();
    s->BlockTable[2] = {77, 88};  // left by an earlier house
    s->Houses[1].block_starts = c.starts;
    s->Houses[1].block_ends = c.ends;
    EXPECT_EQ(all_blocks(*s, 1), c.blocks) << c.what;
    expect_blocks_as_unpacked(*s, 1);
  }
  // The table's length: the first kBlockPairs − 1 blocks, as get_st_ed keeps them.
  auto s = small_store();
  s->Houses[1].block_starts = many;
  s->Houses[1].block_ends = many;
  EXPECT_EQ(s->blocks_of(1).size(), static_cast<std::size_t>(kBlockPairs - 1));
  expect_blocks_as_unpacked(*s, 1);
  // Two blocks without ends: both list nobody (get_st_ed would leave an earlier value on the second).
  s->Houses[2].block_starts = {4, 6, 9};
  s->Houses[2].block_ends = {5};
  EXPECT_EQ(all_blocks(*s, 2), (std::vector<BlockPair>{{4, 5}, {6, -1}, {9, -1}}));
}

TEST(Store, BlocksOfEveryHouseOfAGeneratedSampleAreThoseGetStEdUnpacks) {
  auto s = test::make_store(300'000, 3'000);
  BoxTexts boxes = test::boxes_with(*s, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1600"}});
  FixedClock clock(s->Today, 19);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  ASSERT_GT(s->HouseCount, 100);
  for (int32_t h = 1; h <= s->HouseCount; ++h) {
    const TDateRec& house = s->Houses[static_cast<std::size_t>(h)];
    // At most one open block, so get_st_ed's single −1 mark covers every block without an end.
    EXPECT_LE(house.block_starts.size(), house.block_ends.size() + 1) << "house " << h;
    expect_blocks_as_unpacked(*s, h);
  }
}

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
  EXPECT_EQ(utf8(s->OccupationNames[1].view()), "百姓");
  EXPECT_EQ(utf8(s->OccupationNames[10].view()), "地主");
  EXPECT_EQ(utf8(s->DistrictNames[5].view()), "賤ヶ岳");
  EXPECT_EQ(utf8(s->DistrictNames[9].view()), "？");
}
