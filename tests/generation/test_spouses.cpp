// Founders and incoming spouses, given names, the name check within a house and name holders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "gen_fixture.h"
#include "generation/founding.h"
#include "generation/given_names.h"
#include "generation/spouses.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

// The name check as written: unpack the blocks, give the first block without an end the last
// index PersonCount − 1, then compare the names of every block's records in order.
bool scan_as_written(Store& s, int32_t h, std::string_view name) {
  s.get_st_ed(h);
  for (int32_t b = 1; b <= kBlockPairs; ++b) {
    if (s.BlockTable[static_cast<std::size_t>(b)].last <= 0) {
      s.BlockTable[static_cast<std::size_t>(b)].last = s.PersonCount - 1;
      break;
    }
  }
  for (int32_t b = 1; s.BlockTable[static_cast<std::size_t>(b)].first > 0 && s.BlockTable[static_cast<std::size_t>(b)].last > 0;
       ++b) {
    const BlockPair p = s.BlockTable[static_cast<std::size_t>(b)];
    if (p.last < p.first) continue;
    for (int32_t i = p.first; i <= p.last; ++i) {
      if (s.Persons[i].name.view() == name) return true;
    }
  }
  return false;
}

void name(Store& s, int32_t i, const char* utf8_name) { s.Persons[i].name = sj(utf8_name); }

}  // namespace

TEST(GetNama, AgeGroupsBySexAndYear) {
  TempDict dict;
  dict.lines(2) = {"若男甲", "若男乙", "末"};
  dict.lines(3) = {"中男甲", "中男乙", "末"};
  dict.lines(4) = {"老男甲", "老男乙", "末"};
  dict.lines(5) = {"若女甲", "若女乙", "末"};
  dict.lines(6) = {"中女甲", "中女乙", "末"};
  dict.lines(7) = {"老女甲", "老女乙", "末"};
  auto s = make_store(100, 10, dict.write());
  start_run(*s, 1);
  struct Case {
    int32_t year;
    const char* group;
  } cases[] = {{1, "老"}, {1954, "老"}, {1955, "中"}, {2000, "中"}, {2001, "若"}, {3000, "若"}, {3001, "老"}};
  for (const Case& c : cases) {
    for (Sex sex : {Sex::male, Sex::female}) {
      for (int k = 0; k < 20; ++k) {
        // House 1 has no blocks, so every name is free.
        const std::string n = u(get_nama(*s, 1, sex, encode_date(c.year, 12, 31)));
        EXPECT_EQ(n.rfind(std::string(c.group) + (sex == Sex::male ? "男" : "女"), 0), 0u) << c.year << " " << n;
        EXPECT_NE(n, "末");  // the last line of a list is never drawn
      }
    }
  }
}

TEST(GetNama, TakenNamesAreRedrawnThenMarked) {
  TempDict dict;
  dict.lines(4) = {"太郎", "次郎", "三郎"};  // 三郎, the last line, is never drawn
  auto s = make_store(100, 10, dict.write());
  start_run(*s, 3);
  TDateRec& h = s->Houses[1];
  h.block_starts = {1};
  name(*s, 1, "太郎");
  s->PersonCount = 2;  // record 1 is in the open block
  for (int k = 0; k < 50; ++k) EXPECT_EQ(u(get_nama(*s, 1, Sex::male, encode_date(1900, 1, 1))), "次郎");

  // The record being made (at PersonCount) is not compared with itself.
  name(*s, 2, "次郎");
  for (int k = 0; k < 50; ++k) EXPECT_EQ(u(get_nama(*s, 1, Sex::male, encode_date(1900, 1, 1))), "次郎");
  // Records of other houses do not count.
  h.block_ends = {1};
  s->Houses[2].block_starts = {3};
  name(*s, 3, "次郎");
  s->PersonCount = 4;
  EXPECT_EQ(u(get_nama(*s, 1, Sex::male, encode_date(1900, 1, 1))), "次郎");
}

TEST(GetNama, HundredDrawsThenSameNameMark) {
  TempDict dict;
  dict.lines(7) = {"花子", "春子", "夏子"};
  auto s = make_store(100, 10, dict.write());
  start_run(*s, 3);
  TDateRec& h = s->Houses[1];
  h.block_starts = {1};
  h.block_ends = {2};
  name(*s, 1, "花子");
  name(*s, 2, "春子");
  s->PersonCount = 3;
  Rng replay = s->rng;
  const std::string n = u(get_nama(*s, 1, Sex::female, encode_date(1900, 1, 1)));
  int last = 0;
  for (int k = 0; k < 100; ++k) last = replay.R(2);
  EXPECT_EQ(n, std::string(last == 0 ? "花子" : "春子") + "(同)");
  EXPECT_EQ(s->rng.R(1 << 30), replay.R(1 << 30));  // exactly 100 draws

  // A name with the mark is longer than a dictionary name; the record keeps 10 bytes of it.
  TempDict long_names;
  long_names.lines(7) = {"ああああ", "いいいい"};
  auto t = make_store(100, 10, long_names.write());
  start_run(*t, 3);
  t->Houses[1].block_starts = {1};
  name(*t, 1, "ああああ");
  t->PersonCount = 2;
  const GivenName marked = get_nama(*t, 1, Sex::female, encode_date(1900, 1, 1));
  EXPECT_EQ(u(marked), "ああああ(同)");
  t->Persons[2].name = marked.view();
  EXPECT_EQ(t->Persons[2].name.size(), 10u);
}

TEST(GetNama, EmptyListGivesEmptyThenMarkedNames) {
  auto s = make_store(100, 10);
  // Emptied after loading: the loader refuses a file without entries.
  s->dict.DictCount[dict_file::kFemaleYoung] = 0;
  for (auto& name : s->dict.FemaleNamesYoung) name.clear();
  start_run(*s, 3);
  EXPECT_EQ(u(get_nama(*s, 1, Sex::female, encode_date(2010, 1, 1))), "");
  s->Houses[1].block_starts = {1};
  s->Persons[1].name.clear();
  s->PersonCount = 2;
  EXPECT_EQ(u(get_nama(*s, 1, Sex::female, encode_date(2010, 1, 1))), "(同)");
}

TEST(CkDoumei, BlocksAndTheOpenBlock) {
  auto s = make_store(100, 10);
  start_run(*s, 1);
  const char* names[] = {"", "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"};
  for (int32_t i = 1; i <= 8; ++i) name(*s, i, names[i]);
  TDateRec& h = s->Houses[1];
  struct Case {
    std::vector<int32_t> starts, ends;
    int32_t person_count;
    std::set<std::string> taken;  // of 甲 … 辛
  } cases[] = {
      {{1, 4}, {3}, 7, {"甲", "乙", "丙", "丁", "戊", "己"}},  // open block 4 … 6; 7 is being made
      {{1, 4}, {3}, 4, {"甲", "乙", "丙"}},                    // open block 4 … 3 is skipped
      {{1, 4}, {3}, 1, {"甲", "乙", "丙"}},                    // nothing in use: the walk stops at the open block
      {{1, 5}, {2, 7}, 9, {"甲", "乙", "戊", "己", "庚"}},     // 3 and 4 belong to no block
      {{2, 6}, {3, 5}, 9, {"乙", "丙"}},                       // a block ending before it starts
      {{}, {}, 9, {}},                                         // no blocks
      {{1}, {}, 9, {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"}},
  };
  for (const Case& c : cases) {
    h.block_starts = c.starts;
    h.block_ends = c.ends;
    s->PersonCount = c.person_count;
    for (int32_t i = 1; i <= 8; ++i) {
      const std::string n = names[i];
      EXPECT_EQ(ck_doumei(*s, 1, sj(n)), c.taken.count(n) == 1) << n << " with PersonCount " << c.person_count;
      EXPECT_EQ(scan_as_written(*s, 1, sj(n)), c.taken.count(n) == 1) << n;
    }
    EXPECT_FALSE(ck_doumei(*s, 2, sj("甲")));  // another house
  }
}

// The cache of a house's names against the scan as written, in every state a generated house
// passes through: at PersonCount k its lists hold the starts up to k and the ends up to k − 1.
TEST(CkDoumei, CacheAgreesWithTheScanThroughWholeRuns) {
  auto s = make_store();
  for (uint64_t seed : {1u, 2u, 3u}) {
    start_run(*s, seed, {{Box::FounderHouseCount, "25"}, {Box::StartYear, "1700"}, {Box::MaleRemarryPct, "100"},
                         {Box::FemaleRemarryPct, "60"}});
    RunHost host;
    ASSERT_TRUE(founding_stage(*s, host));
    const int32_t final_count = s->PersonCount;
    std::vector<std::string_view> candidates;
    for (int32_t i = 1; i < final_count; i += 7) candidates.push_back(s->Persons[i].name.view());
    candidates.push_back(s->dict.MaleNamesYoung[0].view());
    const std::string repeat = sj("々");
    const std::string same = s->Persons[1].name.str() + sj("(同)");
    candidates.push_back(repeat);
    candidates.push_back(same);

    int64_t checks = 0, taken = 0;
    auto check_state = [&](int32_t h, int32_t k, const std::vector<int32_t>& starts, const std::vector<int32_t>& ends) {
      TDateRec& house = s->Houses[static_cast<std::size_t>(h)];
      house.block_starts.clear();
      house.block_ends.clear();
      for (int32_t v : starts) {
        if (v <= k) house.block_starts.push_back(v);
      }
      for (int32_t v : ends) {
        if (v <= k - 1) house.block_ends.push_back(v);
      }
      s->PersonCount = k;
      std::vector<std::string_view> names = candidates;
      if (k > 1) names.push_back(s->Persons[k - 1].name.view());
      if (k < final_count) names.push_back(s->Persons[k].name.view());  // the record being made
      for (std::string_view n : names) {
        const bool want = scan_as_written(*s, h, n);
        ASSERT_EQ(ck_doumei(*s, h, n), want) << "house " << h << " k " << k;
        ++checks;
        taken += want;
      }
    };
    for (int32_t h = 1; h <= s->HouseCount; ++h) {
      const std::vector<int32_t> starts = s->Houses[static_cast<std::size_t>(h)].block_starts;
      const std::vector<int32_t> ends = s->Houses[static_cast<std::size_t>(h)].block_ends;
      for (int32_t k = starts.front(); k <= ends.back() + 1; ++k) check_state(h, k, starts, ends);
      // Jumping about within the house, as a check of the cache's fresh starts.
      Rng jump(seed * 100 + static_cast<uint64_t>(h));
      for (int n = 0; n < 20; ++n) check_state(h, starts.front() + jump.R(ends.back() + 2 - starts.front()), starts, ends);
      s->Houses[static_cast<std::size_t>(h)].block_starts = starts;
      s->Houses[static_cast<std::size_t>(h)].block_ends = ends;
      s->PersonCount = final_count;
    }
    // Houses visited in no order, from a finished sample.
    Rng pick(seed);
    for (int n = 0; n < 500; ++n) {
      const int32_t h = 1 + pick.R(s->HouseCount);
      const std::string_view cand = candidates[static_cast<std::size_t>(pick.R(static_cast<int32_t>(candidates.size())))];
      ASSERT_EQ(ck_doumei(*s, h, cand), scan_as_written(*s, h, cand)) << h;
    }
    EXPECT_GT(checks, 10000);
    EXPECT_GT(taken, 100);
  }
}

TEST(CkDoumei, HouseWithMoreBlocksThanTheTableHolds) {
  auto s = make_store(2000, 10);
  start_run(*s, 1);
  TDateRec& h = s->Houses[1];
  for (int32_t b = 1; b <= 900; ++b) {
    h.block_starts.push_back(b);
    h.block_ends.push_back(b);
    s->Persons[b].name = std::to_string(b);
  }
  s->PersonCount = 901;
  for (int32_t b : {1, 879, 880, 900}) {
    EXPECT_EQ(ck_doumei(*s, 1, std::to_string(b)), b <= kBlockPairs - 1) << b;
    EXPECT_EQ(scan_as_written(*s, 1, std::to_string(b)), b <= kBlockPairs - 1) << b;
  }
}

TEST(MakeIeName, AgesAtPresent) {
  auto s = make_store(100, 10);
  start_run(*s, 1);
  const TDateTime today = s->Today;  // 2026-12-30
  enum Holder { none, alive, dead };
  struct Case {
    Holder holder;
    TDateTime birth;
    bool becomes;
  } cases[] = {
      {none, encode_date(2030, 1, 1), true},  // a house without a holder takes anyone
      {alive, encode_date(2012, 1, 1), false}, {dead, encode_date(2012, 1, 1), false},   // 14
      {alive, encode_date(2011, 12, 31), false}, {dead, encode_date(2011, 12, 31), true},  // 15
      {alive, encode_date(1997, 6, 1), false}, {dead, encode_date(1997, 6, 1), true},    // 29
      {alive, encode_date(1996, 12, 31), true}, {dead, encode_date(1996, 12, 31), true},   // 30
      {dead, today, false}, {dead, today + 1, false},                                     // not born before Today
  };
  for (const Case& c : cases) {
    s->Persons[1].death = c.holder == dead ? today - 1 : today;  // dying on Today is still alive
    s->Houses[1].name_holder = c.holder == none ? 0 : 1;
    s->Persons[2].birth = c.birth;
    make_ie_name(*s, 1, 2);
    EXPECT_EQ(s->Houses[1].name_holder, c.becomes ? 2 : (c.holder == none ? 0 : 1)) << iso_date(c.birth) << " " << c.holder;
  }
}

TEST(MakeOya, RecordAndDrawOrder) {
  auto s = make_store(100, 10);
  start_run(*s, 9);
  TDateRec& h = s->Houses[1];
  h.intellect = 30;
  h.wealth = 40;
  h.strength = 27;
  for (Sex sex : {Sex::male, Sex::female}) {
    for (int k = 0; k < 40; ++k) {
      s->PersonCount = 5;
      s->Houses[1].name_holder = 0;
      Rng replay = s->rng;
      make_oya(*s, 1, 1904, sex, sj("何かの関係"), sj("他家から"));
      const TDateRec2& p = s->Persons[5];
      EXPECT_EQ(s->PersonCount, 5);  // the caller advances it
      ASSERT_EQ(p.birth, encode_date(1904, 1, 1) + replay.R(365));
      const auto& names = sex == Sex::male ? s->dict.MaleNamesOld : s->dict.FemaleNamesOld;
      const int d = sex == Sex::male ? 4 : 7;
      ASSERT_EQ(p.name, names[static_cast<std::size_t>(replay.R(s->dict.DictCount[d] - 1))].view());
      ASSERT_EQ(p.death_age, 20 + replay.R(60));
      ASSERT_EQ(p.death, encode_date(1904 + p.death_age, 1, 1) + replay.R(365));
      EXPECT_EQ(year_of(p.birth), 1904);
      EXPECT_EQ(p.sex, sex);
      EXPECT_EQ(u(p.relation), "何かの関係");
      EXPECT_EQ(u(p.remark), "他家から");
      EXPECT_EQ(p.house, 1);
      EXPECT_EQ(p.home_house, 1);
      EXPECT_EQ(p.away, 0);
      EXPECT_EQ(u(p.kaimyou), std::string(sex == Sex::male ? "男親男" : "女親女") + std::to_string(p.death_age) + "97");
      if (sex == Sex::male) {
        EXPECT_EQ(s->gen.CurMaleName, p.name);
        EXPECT_EQ(s->Houses[1].name_holder, 5);
      } else {
        EXPECT_EQ(s->gen.CurFemaleName, p.name);
        EXPECT_EQ(s->Houses[1].name_holder, 0);
      }
    }
  }
}
