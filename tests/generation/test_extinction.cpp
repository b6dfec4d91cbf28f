/*
 * Checks when a house still has someone to carry it on at Today, and how the surviving and extinct
 * houses are counted and listed. The first tests build houses by hand in a small store: persons
 * are appended to the person table, and blocks of first and last index then tie runs of them to a
 * house. house_survives gives the verdict for one house, and ck_dannzetu gathers the verdicts for
 * houses 1 to HouseCount. The last two tests generate random stores instead and compare the result
 * with a plain reference scan, first over many shapes and then over several thread counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "generation/extinction.h"
#include "scan_reference.h"

using namespace duz;
using duz::test::fixed_today;

namespace {

// A small store with Today fixed, persons and houses added by hand.
class Houses : public ::testing::Test {
 protected:
  Houses() : st(duz::test::new_store(3000, 20)) { st->Today = fixed_today(); }

  // A person alive on Today, of the family, unless the caller changes it.
  int32_t person(int32_t house, std::string_view name = "太郎") {
    // Indexes are handed out one after another, so persons made in a row can be listed by a single
    // block. The default dates, 14,600 days before Today and 3,650 after it, leave the person
    // alive.
    const int32_t i = st->PersonCount++;
    TDateRec2& p = st->Persons[i];
    p.house = p.home_house = house;
    p.name = sj(name);
    p.sex = Sex::male;
    p.remark = sj("跡取り");
    p.birth = st->Today - 40 * 365;
    p.death = st->Today + 10 * 365;
    return i;
  }
  void dead(int32_t i) { st->Persons[i].death = st->Today - 100; }
  // Adds a block whose last index is included. A negative last writes no end, so block_starts is
  // one longer than block_ends and the block stays open.
  void block(int32_t h, int32_t first, int32_t last) {
    st->Houses[static_cast<std::size_t>(h)].block_starts.push_back(first);
    if (last >= 0) st->Houses[static_cast<std::size_t>(h)].block_ends.push_back(last);
  }
  // House h holding one block with just the given person (and a dead spouse before it).
  int32_t lone_house(int32_t h) {
    // Only ever raises the count, so a test may make its houses in any order and ck_dannzetu still
    // reaches the highest one.
    st->HouseCount = std::max(st->HouseCount, h);
    const int32_t spouse = person(h);
    dead(spouse);
    const int32_t i = person(h);
    block(h, spouse, i);
    return i;
  }

  duz::test::StorePtr st;
};

struct MemberCase {
  const char* what;
  // With death_offset, decides who counts as alive: a death offset of 1 still does, while 0, a
  // death on Today itself, does not. A birth offset above 0 makes the house survive whatever the
  // death date or remark says.
  int birth_offset;  // days from Today
  int death_offset;
  const char* remark;
  int32_t went_to;
  bool survives;
};

TEST_F(Houses, OneMemberDecidesTheLine) {
  const MemberCase cases[] = {
      {"born the day after Today", 1, 30000, "他家から", 0, true},
      {"born after Today, even marked as married out", 1, 30000, "他家へ嫁ぐ", 0, true},
      {"born after Today, even with a past death date", 10, -5, "家族", 0, true},
      {"alive, the heir", -9000, 3000, "跡取り", 0, true},
      {"alive, a dependant who stays", -9000, 3000, "居候", 0, true},
      {"alive, a remarried survivor", -9000, 3000, "死別", 0, true},
      {"born on Today, dying tomorrow", 0, 1, "家族", 0, true},
      {"dies on Today", -9000, 0, "跡取り", 0, false},
      {"died before Today", -9000, -1, "跡取り", 0, false},
      {"alive, founded a branch house", -9000, 3000, "分家", 0, false},
      {"alive, became independent", -9000, 3000, "独立", 0, false},
      {"alive, married out", -9000, 3000, "他家へ嫁ぐ", 0, false},
      {"alive, adopted out", -9000, 3000, "他家へ養子", 0, false},
      {"alive, in service", -9000, 3000, "奉公に出る", 0, false},
      {"alive, divorced", -9000, 3000, "離別", 0, false},
      {"alive, matched as the natal record of another house's spouse", -9000, 3000, "家族", 4, false},
  };
  int32_t h = 0;
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a house of its own, so no earlier case can affect the verdict. The 16 cases
    // fit in the fixture's 20 houses.
    const int32_t i = lone_house(++h);
    TDateRec2& p = st->Persons[i];
    p.birth = st->Today + c.birth_offset;
    p.death = st->Today + c.death_offset;
    p.remark = sj(c.remark);
    p.went_to = c.went_to;
    EXPECT_EQ(house_survives(*st, h), c.survives);
  }
}

TEST_F(Houses, EveryBlockAndRepeatRecordCounts) {
  st->HouseCount = 1;
  const int32_t a = person(1), b = person(1), child = person(1);
  const int32_t repeat = person(1, "々"), bride = person(1);
  for (int32_t i : {a, b, child, repeat, bride}) dead(i);
  block(1, a, child);
  block(1, repeat, bride);
  EXPECT_FALSE(house_survives(*st, 1));
  // Each block is now tried with one living person: here the first index of the second block, then
  // the last index of the first. A scan that stopped after one block or left out an end index
  // would fail.
  st->Persons[repeat].death = st->Today + 5;  // the husband, listed again at the remarriage
  EXPECT_TRUE(house_survives(*st, 1));
  dead(repeat);
  st->Persons[child].death = st->Today + 5;
  EXPECT_TRUE(house_survives(*st, 1));
}

TEST_F(Houses, OnlyLivingMemberMarriedOut) {
  st->HouseCount = 1;
  const int32_t father = person(1), mother = person(1), daughter = person(1);
  dead(father);
  dead(mother);
  st->Persons[daughter].remark = sj("他家へ嫁ぐ");
  st->Persons[daughter].away = 1;
  block(1, father, daughter);
  EXPECT_FALSE(house_survives(*st, 1));
  EXPECT_EQ(ck_dannzetu(*st).extinct, 1);
}

TEST_F(Houses, BlocksThatListNobody) {
  // A block still open when the run ended (its last index never written) lists nobody, and the
  // first non-positive start ends the list.
  st->HouseCount = 2;
  const int32_t a = person(1), b = person(1);
  dead(a);
  dead(b);
  const int32_t open_first = person(1);
  person(1);
  block(1, a, b);
  block(1, open_first, -1);
  EXPECT_FALSE(house_survives(*st, 1)) << "the living pair stands in the open block";

  const int32_t c = person(2), d = person(2);
  // The start of 0 ends the list, so c and d, both alive, are never reached through the block
  // after it.
  block(2, 0, 0);
  block(2, c, d);
  EXPECT_FALSE(house_survives(*st, 2));
  EXPECT_FALSE(house_survives(*st, 3)) << "a house without blocks";
}

TEST_F(Houses, NoMoreBlocksThanBlockTableHolds) {
  // BlockTable holds kBlockPairs − 1 blocks and the end mark; blocks beyond are never read.
  st->HouseCount = 1;
  // One person per block, so block number and person correspond. The 900 blocks must number at
  // least kBlockPairs, or the index of first_unread below would run past block_starts.
  for (int32_t b = 1; b <= 900; ++b) {
    const int32_t i = person(1);
    dead(i);
    block(1, i, i);
  }
  // Positions count from 0, so the last of the kBlockPairs − 1 blocks read is at kBlockPairs − 2.
  // Reviving the person just beyond it must change nothing, and reviving this one must save the
  // house, which pins the limit from both sides.
  TDateRec2& last_read = st->Persons[st->Houses[1].block_starts[kBlockPairs - 2]];
  TDateRec2& first_unread = st->Persons[st->Houses[1].block_starts[kBlockPairs - 1]];
  first_unread.death = st->Today + 1;
  EXPECT_FALSE(house_survives(*st, 1));
  last_read.death = st->Today + 1;
  EXPECT_TRUE(house_survives(*st, 1));
}

TEST_F(Houses, CountersListAndItemTexts) {
  const int32_t holder1 = lone_house(1);
  // Kills the only living member, so house 2 dies out, as house 4 does below. With the blockless
  // house 5 that makes three extinct houses against two surviving.
  dead(lone_house(2));
  const int32_t holder3 = lone_house(3);
  dead(lone_house(4));
  st->HouseCount = 5;  // house 5 has no blocks
  st->Houses[1].surname = sj("山田");
  st->Houses[1].name_holder = holder1;
  st->Houses[3].surname = sj("鈴木");
  st->Houses[3].name_holder = holder3;
  st->Persons[holder3].name = sj("五右衛門");

  const SurvivalCount r = ck_dannzetu(*st);
  EXPECT_EQ(r.surviving, 2);
  EXPECT_EQ(r.extinct, 3);
  EXPECT_EQ(r.surviving_houses, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(surviving_item_text(*st, 1), sj("1-山田 太郎"));
  EXPECT_EQ(surviving_item_text(*st, 3), sj("3-鈴木 五右衛門"));
}

TEST(HouseSurvival, SameAsThePlainScanOnRandomStores) {
  int32_t surviving = 0, extinct = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::SampleShape shape;
    // The remainders vary the shape from seed to seed. Seed 9, for example, gives 100 + 4 × 80 =
    // 420 persons, 10 + 2 × 5 = 20 houses, a birth spread of 60 days and up to 12 blocks.
    shape.persons = 100 + static_cast<int32_t>(seed % 5) * 80;
    shape.houses = 10 + static_cast<int32_t>(seed % 7) * 5;
    shape.birth_spread_days = seed % 3 == 0 ? 60 : 80 * 365;
    shape.many_blocks = seed % 10 == 0;
    shape.max_blocks = seed % 2 == 0 ? 3 : 12;
    shape.future_percent = seed % 4 == 0 ? 0 : 1;
    shape.alive_percent = 10;
    auto st = test::random_store(seed, shape);
    const SurvivalCount r = ck_dannzetu(*st);
    std::vector<int32_t> expected;
    for (int32_t h = 1; h <= st->HouseCount; ++h)
      if (test::reference_survives(*st, h)) expected.push_back(h);
    // The expected houses were collected in ascending order, so this checks the order of the list
    // as well as its members.
    EXPECT_EQ(r.surviving_houses, expected);
    EXPECT_EQ(r.surviving, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(r.extinct + r.surviving, st->HouseCount);
    surviving += r.surviving;
    extinct += r.extinct;
  }
  // The samples must exercise both outcomes in quantity.
  EXPECT_GT(surviving, 500);
  EXPECT_GT(extinct, 500);
}

// Enough houses for the check to run in several ranges: the same houses on any number of threads.
TEST(HouseSurvival, SameOnAnyNumberOfThreads) {
  test::SampleShape shape;
  shape.persons = 300'000;
  shape.houses = 30'000;
  shape.birth_spread_days = 80 * 365;
  shape.max_blocks = 6;
  shape.alive_percent = 10;
  auto st = test::random_store(7, shape);
  std::vector<int32_t> expected;
  for (int32_t h = 1; h <= st->HouseCount; ++h)
    if (test::reference_survives(*st, h)) expected.push_back(h);
  ASSERT_GT(expected.size(), 1000u);
  ASSERT_LT(expected.size(), static_cast<std::size_t>(st->HouseCount) - 1000);
  // The reference list is built once and holds for every thread count, so the houses found by
  // separate ranges must come out joined in ascending order, as on one thread.
  for (unsigned threads : {1u, 2u, 4u, 15u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const SurvivalCount r = ck_dannzetu(*st, threads);
    EXPECT_EQ(r.surviving_houses, expected);
    EXPECT_EQ(r.surviving, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(r.extinct, st->HouseCount - r.surviving);
  }
}

}  // namespace
