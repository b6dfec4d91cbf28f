// Founding houses: addresses, occupations, the start of a run and the founding stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "dict_fixture.h"
#include "gen_fixture.h"
#include "generation/founding.h"
#include "generation/run.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

std::string padded(int v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, v);
  return buf;
}

// make_juusyo's draws in their order, and the texts they give, written out from the rules.
struct Juusyo {
  std::string postal, address, phone;
  int32_t district;
  int32_t e;
};

Juusyo expected_juusyo(Rng& r, const Dictionaries& d) {
  Juusyo j;
  const int a = r.R(1000), b = r.R(10000);
  j.postal = padded(a, 3) + "-" + padded(b, 4);
  const int pref = r.R(d.DictCount[8]) + 1;
  j.district = (pref - 1) / 10 + 1;
  const int32_t n = d.DictCount[20];
  const int c = r.R(n) + 1, dd = r.R(n) + 1;
  j.e = r.R(10) + 1;
  auto town = [&](int k) { return d.TownNames[static_cast<std::size_t>(k - 1)].str(); };
  std::string t;
  if (j.e <= 4) {
    t = cut(cut(town(c) + sj("町 字"), 15) + town(dd), 25);
  } else {
    t = cut(cut(town(c) + sj("町"), 12) + town(dd), 22) + std::to_string(j.e - 4) + sj("丁目");
  }
  t = cut(t, 30);
  const int f = r.R(100) + 1, g = r.R(100) + 1;
  j.address = cut(cut(t + " ", 31) + std::to_string(f) + sj("番地") + std::to_string(g), 30);
  const int x = r.R(1000), y = r.R(1000), z = r.R(10000);
  j.phone = padded(x, 3) + "-" + padded(y, 3) + "-" + padded(z, 4);
  return j;
}

}  // namespace

TEST(MakeJuusyo, TextsFollowTheDrawsInOrder) {
  TempDict dict;
  // Town words of every length up to the table's 10 bytes, so that every cut is reached.
  dict.lines(20) = {"中野", "本", "栄町西", "一二三四五", "ab", "七曲り坂"};
  auto s = make_store(1000, 400, dict.write());
  start_run(*s, 11);
  const std::regex postal("[0-9]{3}-[0-9]{4}"), phone("[0-9]{3}-[0-9]{3}-[0-9]{4}");
  bool saw_aza = false, saw_choume = false, saw_block_cut = false;
  for (int32_t i = 1; i <= 300; ++i) {
    Rng replay = s->rng;
    make_juusyo(*s, i);
    const Juusyo want = expected_juusyo(replay, s->dict);
    const TDateRec& h = s->Houses[static_cast<std::size_t>(i)];
    ASSERT_EQ(h.postal_code.str(), want.postal) << i;
    ASSERT_EQ(h.phone.str(), want.phone) << i;
    ASSERT_EQ(h.address2.str(), want.address) << i;
    ASSERT_EQ(h.district, want.district) << i;
    EXPECT_TRUE(std::regex_match(h.postal_code.str(), postal));
    EXPECT_TRUE(std::regex_match(h.phone.str(), phone));
    EXPECT_LE(h.address2.size(), 30u);
    // The generator went on exactly where the rules' draws end.
    ASSERT_EQ(s->rng.R(1 << 30), replay.R(1 << 30));
    const std::string a = u(h.address2);
    if (want.e == 3) {
      EXPECT_NE(a.find("町 字"), std::string::npos) << a;
      EXPECT_EQ(a.find("丁目"), std::string::npos) << a;
      saw_aza = true;
    }
    if (want.e == 9 && a.find("番地") != std::string::npos) {
      EXPECT_NE(a.find("5丁目 "), std::string::npos) << a;
      saw_choume = true;
    }
    if (h.address2.size() == 30 && a.find("番地") == std::string::npos) saw_block_cut = true;
  }
  EXPECT_TRUE(saw_aza);
  EXPECT_TRUE(saw_choume);
  EXPECT_TRUE(saw_block_cut);  // long towns and a 丁目: the block number is what the cut removes
}

TEST(MakeJuusyo, LongAddressLosesItsBlockNumberFirst) {
  TempDict dict;
  dict.lines(20) = {"一二三四五"};  // every town draw gives this 10-byte word
  auto s = make_store(1000, 400, dict.write());
  start_run(*s, 3);
  for (int32_t i = 1; i <= 60; ++i) {
    make_juusyo(*s, i);
    const TDateRec& h = s->Houses[static_cast<std::size_t>(i)];
    const std::string a = u(h.address2);
    EXPECT_EQ(a.rfind("一二三四五町", 0), 0u) << a;
    EXPECT_EQ(h.address2.size(), 30u) << a;
    if (a.find("丁目") != std::string::npos) {
      // 27 bytes of street and " " leave room for two bytes of the block number only.
      EXPECT_EQ(a.find("番地"), std::string::npos) << a;
    } else {
      EXPECT_NE(a.find("一二三四五町 字一二三四五 "), std::string::npos) << a;
    }
  }
}

TEST(MakeJuusyo, CategoryCountsEarlierHousesOfTheSameDistrict) {
  TempDict dict;
  auto s = make_store(1000, 50, dict.write());
  s->dict.DictCount[dict_file::kPrefectures] = 0;  // no prefecture: every house is in district 1
  start_run(*s, 1);
  const int32_t districts[] = {1, 2, 1, 3, 1};
  for (int32_t i = 1; i <= 5; ++i) s->Houses[static_cast<std::size_t>(i)].district = districts[i - 1];
  make_juusyo(*s, 6);
  EXPECT_EQ(s->Houses[6].district, 1);
  EXPECT_EQ(u(s->Houses[6].category), "1-4");
  make_juusyo(*s, 7);
  EXPECT_EQ(u(s->Houses[7].category), "1-5");

  // A new run counts afresh.
  start_run(*s, 2);
  make_juusyo(*s, 1);
  EXPECT_EQ(u(s->Houses[1].category), "1-1");
}

TEST(MakeJuusyo, CategoriesOfAWholeStageMatchACount) {
  auto s = make_store();
  start_run(*s, 5, {{Box::FounderHouseCount, "300"}, {Box::StartYear, "1950"}});
  RunHost host;
  ASSERT_TRUE(founding_stage(*s, host));
  ASSERT_EQ(s->HouseCount, 300);
  bool district2_seen = false;
  for (int32_t i = 1; i <= 300; ++i) {
    const TDateRec& h = s->Houses[static_cast<std::size_t>(i)];
    ASSERT_GE(h.district, 1);
    ASSERT_LE(h.district, 5);
    int32_t n = 1;
    for (int32_t j = 1; j < i; ++j) n += s->Houses[static_cast<std::size_t>(j)].district == h.district;
    ASSERT_EQ(h.category.str(), std::to_string(h.district) + "-" + std::to_string(n)) << i;
    if (h.district == 2 && n == 1) district2_seen = true;
  }
  EXPECT_TRUE(district2_seen);
}

TEST(MakeIegara, RulesAndOverrides) {
  auto s = make_store(100, 10);
  start_run(*s, 1);
  struct Case {
    int32_t intellect, wealth, strength;
    int lo, hi;  // the occupation lies in lo … hi
  } cases[] = {
      {80, 200, 200, 4, 4},     // not intelligent and rich: 商家, strength does not matter
      {80, 120, 10, 1, 5},      // wealth 120 is not rich
      {20, 20, 20, 1, 5},       // 百姓 … 小作
      {81, 121, 121, 7, 7},     // rich, then strong: 武将 wins over 地主
      {81, 50, 39, 9, 9},       // weak: 坊主
      {81, 130, 30, 9, 9},      // rich but weak: the last rule wins
      {81, 130, 100, 10, 10},   // rich: 地主
      {81, 120, 40, 6, 10},     // no override: 名主 … 地主
      {139, 20, 120, 6, 10},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 30; ++k) {
      Rng replay = s->rng;
      const int32_t r = make_iegara(*s, c.intellect, c.wealth, c.strength);
      EXPECT_GE(r, c.lo) << c.intellect << "," << c.wealth << "," << c.strength;
      EXPECT_LE(r, c.hi) << c.intellect << "," << c.wealth << "," << c.strength;
      // The draw is made whether or not a rule overrides it.
      const int32_t drawn = replay.R(5);
      if (c.lo != c.hi) {
        EXPECT_EQ(r, (c.intellect <= 80 ? 1 : 6) + drawn);
      }
      ASSERT_EQ(s->rng.R(1 << 30), replay.R(1 << 30));
    }
  }
}

TEST(MakeShoki, ReadsTheBoxesAndWritesBackTheValuesInEffect) {
  auto s = make_store(100, 10);
  BoxTexts b = start_run(*s, 1, {{Box::FounderHouseCount, "0"}, {Box::StartYear, "-5"}, {Box::HeirSonPct, "101"}});
  EXPECT_EQ(s->settings.FounderHouseCount, 10);
  EXPECT_EQ(b[static_cast<std::size_t>(Box::FounderHouseCount)], "10");
  EXPECT_EQ(b[static_cast<std::size_t>(Box::StartYear)], "1800");
  EXPECT_EQ(b[static_cast<std::size_t>(Box::HeirSonPct)], "90");
  EXPECT_EQ(s->settings.ChildTableOld.count, 27);
  EXPECT_EQ(s->PersonCount, 1);
  EXPECT_EQ(s->HouseCount, 0);
}

TEST(MakeShoki, ReseedsFromTheClock) {
  auto s = make_store(100, 10);
  start_run(*s, 42);
  const int32_t a = s->R(1 << 30);
  start_run(*s, 42);
  EXPECT_EQ(s->R(1 << 30), a);
  start_run(*s, 43);
  EXPECT_NE(s->R(1 << 30), a);
}

// A run depends on nothing but the dictionaries, the settings, the seed and Today: what an
// earlier run left in the tables (children's marriage dates, name holders, the generation state)
// must not reach it.
TEST(MakeShoki, EarlierRunsLeaveNoTrace) {
  auto s = make_store();
  auto run = [&](uint64_t seed, std::initializer_list<BoxSetting> typed) {
    start_run(*s, seed, typed);
    RunHost host;
    EXPECT_TRUE(founding_stage(*s, host));
    return sample_text(*s);
  };
  // Founders born around Today make name holders and marriage dates depend on the past.
  const std::initializer_list<BoxSetting> late = {{Box::FounderHouseCount, "40"}, {Box::StartYear, "1990"}};
  const std::string first = run(8, late);
  run(9, {{Box::FounderHouseCount, "60"}, {Box::StartYear, "1700"}});
  EXPECT_EQ(run(8, late), first);

  auto fresh = make_store();
  start_run(*fresh, 8, late);
  RunHost host;
  EXPECT_TRUE(founding_stage(*fresh, host));
  EXPECT_EQ(sample_text(*fresh), first);
}

TEST(FoundingHouse, RecordsAndDrawOrder) {
  auto s = make_store();
  start_run(*s, 21, {{Box::StartYear, "1750"}});
  RunHost host;
  Rng replay = s->rng;
  ASSERT_TRUE(make_founding_house(*s, host, 1));
  EXPECT_EQ(s->HouseCount, 1);

  const TDateRec& h = s->Houses[1];
  EXPECT_EQ(h.surname, std::string_view(cut(s->dict.Surnames[static_cast<std::size_t>(replay.R(s->settings.SurnameLimit - 1))].view(), 10)));
  const Juusyo address = expected_juusyo(replay, s->dict);
  EXPECT_EQ(h.address2.str(), address.address);
  EXPECT_EQ(u(h.remark), "大本家");
  EXPECT_EQ(h.main_house, 0);
  EXPECT_EQ(h.intellect, 20 + replay.R(120));
  EXPECT_EQ(h.wealth, 20 + replay.R(120));
  EXPECT_EQ(h.strength, 20 + replay.R(120));
  const int32_t occupation_draw = replay.R(5);
  (void)occupation_draw;
  EXPECT_GE(h.occupation, 1);
  EXPECT_LE(h.occupation, 10);
  ASSERT_FALSE(h.block_starts.empty());
  EXPECT_EQ(h.block_starts[0], 1);

  const TDateRec2& founder = s->Persons[1];
  const TDateRec2& wife = s->Persons[2];
  const int32_t y = 1750 + replay.R(100) + 1;
  EXPECT_EQ(founder.birth, encode_date(y, 1, 1) + replay.R(365));
  EXPECT_EQ(founder.name, s->dict.MaleNamesOld[static_cast<std::size_t>(replay.R(s->dict.DictCount[4] - 1))].view());
  replay.R(60);   // age at death
  replay.R(365);  // day of death
  EXPECT_EQ(u(founder.relation), "初代");
  EXPECT_EQ(u(founder.remark), "先祖");
  EXPECT_EQ(founder.sex, Sex::male);
  // The founder named the house first; later heads may have taken over.
  EXPECT_EQ(s->Persons[h.name_holder].sex, Sex::male);
  EXPECT_EQ(s->Persons[h.name_holder].house, 1);
  const int32_t wife_year = y + replay.R(18) - 2;
  EXPECT_EQ(wife.birth, encode_date(wife_year, 1, 1) + replay.R(365));
  EXPECT_EQ(u(wife.relation), "初代の妻");
  EXPECT_EQ(u(wife.remark), "先祖");
  EXPECT_EQ(wife.sex, Sex::female);
  EXPECT_EQ(founder.married, wife.married);
}

TEST(FoundingStage, FoundersAndWivesOfManyHouses) {
  auto s = make_store();
  start_run(*s, 4, {{Box::FounderHouseCount, "200"}, {Box::StartYear, "1800"}});
  RunHost host;
  ASSERT_TRUE(founding_stage(*s, host));
  int wife_before = 0, wife_after = 0;
  for (int32_t i = 1; i <= s->HouseCount; ++i) {
    const TDateRec& h = s->Houses[static_cast<std::size_t>(i)];
    const TDateRec2& f = s->Persons[h.block_starts[0]];
    const TDateRec2& w = s->Persons[h.block_starts[0] + 1];
    const int32_t fy = year_of(f.birth), wy = year_of(w.birth);
    EXPECT_GE(fy, 1801);
    EXPECT_LE(fy, 1900);
    EXPECT_GE(wy - fy, -2);
    EXPECT_LE(wy - fy, 15);
    wife_before += wy - fy == -2;
    wife_after += wy - fy == 15;
    EXPECT_GE(h.intellect, 20);
    EXPECT_LE(h.strength, 139);
  }
  EXPECT_GT(wife_before, 0);
  EXPECT_GT(wife_after, 0);
}

TEST(FoundingStage, OneHouseFromAnEmptySample) {
  auto s = make_store();
  start_run(*s, 1, {{Box::FounderHouseCount, "1"}});
  RunHost host;
  ASSERT_TRUE(founding_stage(*s, host));
  EXPECT_EQ(s->HouseCount, 1);
  EXPECT_EQ(s->Houses[1].block_starts.front(), 1);
  EXPECT_EQ(u(s->Persons[1].relation), "初代");
  EXPECT_EQ(u(s->Persons[2].relation), "初代の妻");
}

// Where the stage stops when the person table runs out. The table's size does not change the
// draws, so a large run shows where each house begins.
TEST(FoundingStage, FullPersonTableEndsTheStage) {
  const std::initializer_list<BoxSetting> typed = {{Box::FounderHouseCount, "30"}, {Box::StartYear, "1850"}};
  auto big = make_store();
  start_run(*big, 6, typed);
  RunHost big_host;
  ASSERT_TRUE(founding_stage(*big, big_host));
  // A house k whose predecessor has a line of some length, so that a table ending just before
  // house k ends inside that line.
  int32_t k = 5;
  while (big->Houses[static_cast<std::size_t>(k)].block_starts.front() -
             big->Houses[static_cast<std::size_t>(k - 1)].block_starts.front() < 10) {
    ++k;
  }
  ASSERT_LE(k, 30);
  const int32_t start_k = big->Houses[static_cast<std::size_t>(k)].block_starts.front();

  {  // No room for the founder of house k: the houses before it stand, house k is not counted.
    auto s = make_store(start_k, 100);
    CountingHost host;
    BoxTexts b = boxes_with(*s, typed);
    FixedClock clock(s->Today, 6);
    const RunOutcome out = make_sample(*s, host, b, clock);
    EXPECT_FALSE(out.founding_complete);
    EXPECT_TRUE(out.capacity_full);
    EXPECT_EQ(host.full_calls, 1);
    EXPECT_EQ(s->HouseCount, k - 1);
    EXPECT_EQ(s->PersonCount, start_k);
    for (int32_t i = 1; i < s->PersonCount; ++i) ASSERT_EQ(person_text(s->Persons[i]), person_text(big->Persons[i])) << i;
  }
  {  // Room for the founder but not his wife: house k counts, holding its founder, so that no
     // record kept names a house beyond HouseCount.
    auto s = make_store(start_k + 1, 100);
    BoxTexts b = boxes_with(*s, typed);
    FixedClock clock(s->Today, 6);
    CountingHost host;
    const RunOutcome out = make_sample(*s, host, b, clock);
    EXPECT_FALSE(out.founding_complete);
    EXPECT_EQ(host.full_calls, 1);
    EXPECT_EQ(s->PersonCount, start_k + 1);
    EXPECT_EQ(s->HouseCount, k);
    EXPECT_EQ(s->Persons[start_k].house, k);
    EXPECT_EQ(u(s->Persons[start_k].relation), "初代");
    for (int32_t i = 1; i < s->PersonCount; ++i) ASSERT_LE(s->Persons[i].house, s->HouseCount);
  }
  {  // Running out inside a line: that house still counts, its last block stays open, and the
     // next founder finds the table full.
    auto s = make_store(start_k - 3, 100);
    BoxTexts b = boxes_with(*s, typed);
    FixedClock clock(s->Today, 6);
    CountingHost host;
    const RunOutcome out = make_sample(*s, host, b, clock);
    EXPECT_FALSE(out.founding_complete);
    EXPECT_TRUE(out.capacity_full);
    EXPECT_GE(host.full_calls + host.beep_calls, 1);
    EXPECT_EQ(s->HouseCount, k - 1);
    const TDateRec& last = s->Houses[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(last.block_starts.size(), last.block_ends.size() + 1);
    for (int32_t i = 1; i < s->PersonCount; ++i) ASSERT_LE(s->Persons[i].house, s->HouseCount);
  }
}

TEST(FoundingStage, MoreFoundersThanHouseSlotsIsAFullTable) {
  auto s = make_store(100000, 5);
  start_run(*s, 2, {{Box::FounderHouseCount, "8"}});
  CountingHost host;
  EXPECT_FALSE(founding_stage(*s, host));
  EXPECT_EQ(s->HouseCount, 5);
  EXPECT_EQ(host.full_calls, 1);
}

// The latest start year accepted, in the latest present accepted, keeps every date of the lines
// within four-digit years, and no one dies before being born.
TEST(FoundingStage, LatestStartYear) {
  auto s = make_store();
  s->Today = encode_date(kLastTodayYear, 12, 31);
  start_run(*s, 3, {{Box::FounderHouseCount, "20"}, {Box::StartYear, std::to_string(kMaxStartYear)}});
  EXPECT_EQ(s->settings.StartYear, kMaxStartYear);
  RunHost host;
  ASSERT_TRUE(founding_stage(*s, host));
  EXPECT_EQ(s->HouseCount, 20);
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const TDateRec2& p = s->Persons[i];
    EXPECT_GT(year_of(p.birth), kMaxStartYear);
    EXPECT_LE(year_of(p.death), kLastYear);
    EXPECT_GE(year_of(p.death), year_of(p.birth));
  }
}
