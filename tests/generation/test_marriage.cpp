// One marriage of a line: children, their fates, remarriages, the heir, and the table running out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gen_fixture.h"
#include "generation/life_dates.h"
#include "generation/marriage.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

using Draws = std::vector<std::pair<int32_t, int32_t>>;  // ranges of consecutive R(100) draws

// A seed whose first R(100) draws lie in the given ranges (make_shoki seeds the generator so).
uint64_t seed_where(const Draws& draws) {
  for (uint64_t seed = 1; seed < 100000; ++seed) {
    Rng r(seed);
    bool ok = true;
    for (const auto& [lo, hi] : draws) {
      const int32_t v = r.R(100);
      if (v < lo || v > hi) {
        ok = false;
        break;
      }
    }
    if (ok) return seed;
  }
  ADD_FAILURE() << "no seed";
  return 0;
}

struct Couple {
  TDateTime husband_birth, husband_death, wife_birth, wife_death, married;
};

// A husband at record 1 and his wife at record 2 of house 1, in its open block, with the
// generation state of their marriage.
void place_couple(Store& s, const Couple& c, int32_t children, TDateTime next_birth, int32_t birth_limit = 35,
                  int32_t spread = 730) {
  TDateRec& h = s.Houses[1];
  h.intellect = 50;
  h.wealth = 50;
  h.strength = 50;
  h.block_starts = {1};
  h.block_ends.clear();
  s.HouseCount = 1;
  auto person = [&](int32_t i, const char* name, Sex sex, TDateTime birth, TDateTime death) {
    TDateRec2& p = s.Persons[i];
    p = TDateRec2{};
    p.house = p.home_house = 1;
    p.name = sj(name);
    p.sex = sex;
    p.relation = sj(sex == Sex::male ? "初代" : "初代の妻");
    p.remark = sj("先祖");
    p.birth = birth;
    p.death = death;
    p.death_age = year_of(death) - year_of(birth);
    p.married = c.married;
    p.marriage_age = year_of(c.married) - year_of(birth);
  };
  person(1, "夫", Sex::male, c.husband_birth, c.husband_death);
  person(2, "妻", Sex::female, c.wife_birth, c.wife_death);
  s.PersonCount = 3;
  s.gen.ChildCount = children;
  s.gen.NextBirth = next_birth;
  s.gen.BirthLimit = birth_limit;
  s.gen.HusbandLimit = 60;
  s.gen.BirthSpread = spread;
  s.gen.CurMaleName = sj("夫");
  s.gen.CurFemaleName = sj("妻");
}

TDateTime d(int32_t y, int32_t m, int32_t day) { return encode_date(y, m, day); }

const std::vector<int32_t>& starts(const Store& s) { return s.Houses[1].block_starts; }
const std::vector<int32_t>& ends(const Store& s) { return s.Houses[1].block_ends; }

// Settings for the remarriage cases: who may remarry is decided by the first two draws.
const std::initializer_list<BoxSetting> kMaleRemarries = {{Box::MaleRemarryPct, "100"}, {Box::FemaleRemarryPct, "0"}};
const std::initializer_list<BoxSetting> kFemaleRemarries = {{Box::MaleRemarryPct, "0"}, {Box::FemaleRemarryPct, "100"}};

}  // namespace

TEST(MakeSisonn, NoChildPlannedOrNoneDue) {
  auto s = make_store(100, 10);
  start_run(*s, 1);
  RunHost host;
  place_couple(*s, {d(1900, 1, 1), d(1980, 1, 1), d(1902, 1, 1), d(1980, 1, 1), d(1922, 1, 1)}, 0, d(1923, 1, 1));
  EXPECT_EQ(make_sisonn(*s, host, 1), -1);
  EXPECT_EQ(s->PersonCount, 3);
  EXPECT_EQ(ends(*s), std::vector<int32_t>{2});  // the block is closed at the wife

  // The first child would be due after Today, both partners living beyond it.
  place_couple(*s, {d(2000, 1, 1), d(2080, 1, 1), d(2001, 1, 1), d(2080, 1, 1), d(2026, 1, 1)}, 4, d(2027, 1, 1));
  EXPECT_EQ(make_sisonn(*s, host, 1), -1);
  EXPECT_EQ(s->PersonCount, 3);
  EXPECT_EQ(ends(*s), std::vector<int32_t>{2});
}

TEST(MakeSisonn, HusbandRemarriesAfterTheWifeDies) {
  auto s = make_store(100, 10);
  start_run(*s, seed_where({{0, 98}}), kMaleRemarries);  // the husband may remarry
  RunHost host;
  // The wife dies after the first child and before the second can be due (455 days or more).
  place_couple(*s, {d(1850, 1, 1), d(1930, 1, 1), d(1855, 1, 1), d(1877, 1, 1), d(1875, 1, 1)}, 4, d(1876, 1, 1));
  make_sisonn(*s, host, 1);
  const PersonTable& P = s->Persons;
  ASSERT_GE(starts(*s).size(), 2u);
  EXPECT_EQ(starts(*s)[0], 1);
  EXPECT_EQ(ends(*s)[0], 3);  // husband, wife, first child
  EXPECT_EQ(starts(*s)[1], 4);
  EXPECT_EQ(starts(*s).size(), ends(*s).size());
  EXPECT_EQ(u(P[2].remark), "死別");
  EXPECT_EQ(P[2].away, 0);
  EXPECT_EQ(P[2].death, d(1877, 1, 1));

  const TDateRec2& C = P[4];  // the husband again, at the head of the new block
  const TDateRec2& N = P[5];
  EXPECT_EQ(u(C.name), "々");
  EXPECT_EQ(C.sex, Sex::male);
  EXPECT_EQ(C.birth, P[1].birth);
  EXPECT_EQ(C.relation, P[1].relation);
  EXPECT_EQ(C.house, 1);
  EXPECT_EQ(C.home_house, 1);
  EXPECT_EQ(u(C.remark), "2番目の妻「" + u(N.name) + "」を娶る");
  EXPECT_EQ(C.married, N.married);
  EXPECT_EQ(C.marriage_age, year_of(N.married) - 1850);
  EXPECT_EQ(N.sex, Sex::female);
  EXPECT_EQ(u(N.relation), "夫の2番目の妻");
  EXPECT_EQ(u(N.remark), "他家から");
  EXPECT_GE(N.married - P[2].death, 365);
  EXPECT_LE(N.married - P[2].death, 365 + 1067);
  EXPECT_LE(N.marriage_age, 35);  // within her last child-bearing age (31 … 35 for her era)
  EXPECT_GE(N.death, N.married);
  // Children of the new wife name the father too, their ordinals counted on.
  const std::string first = u(P[3].relation);
  for (int32_t i = 6; i < s->PersonCount; ++i) {
    if (u(P[i].name) == "々" || u(P[i].remark) == "他家から") continue;
    EXPECT_EQ(u(P[i].relation).rfind("夫の", 0), 0u) << u(P[i].relation);
    EXPECT_NE(u(P[i].relation), first);
  }
}

TEST(MakeSisonn, HusbandDivorcesAWifePastHerLimit) {
  auto s = make_store(100, 10);
  start_run(*s, seed_where({{0, 98}}), kMaleRemarries);
  RunHost host;
  // At the first due date the wife is 33, past her limit of 31, with more children planned and
  // dying before Today.
  place_couple(*s, {d(1850, 1, 1), d(1930, 1, 1), d(1850, 6, 1), d(1900, 1, 1), d(1880, 1, 1)}, 5, d(1883, 1, 1), 31);
  make_sisonn(*s, host, 1);
  const PersonTable& P = s->Persons;
  EXPECT_EQ(ends(*s)[0], 2);  // no child before the divorce
  EXPECT_EQ(u(P[2].remark), "離別");
  EXPECT_EQ(P[2].death, d(1883, 1, 1));  // the divorce date
  EXPECT_EQ(P[2].death_age, 33);
  EXPECT_EQ(P[2].away, 0);  // a divorced wife is no natal candidate
  EXPECT_EQ(u(P[3].name), "々");
  EXPECT_EQ(u(P[4].relation), "夫の2番目の妻");
  // Each pass of the bride draw makes her five years younger until she marries within her limit.
  const TDateRec2& N = P[4];
  EXPECT_GE(year_of(N.birth), 1850);
  EXPECT_LE(N.marriage_age, 35);
}

TEST(MakeSisonn, WifeRemarriesAfterTheHusbandDies) {
  auto s = make_store(100, 10);
  start_run(*s, seed_where({{0, 99}, {0, 98}}), kFemaleRemarries);
  RunHost host;
  place_couple(*s, {d(1850, 1, 1), d(1877, 1, 1), d(1855, 1, 1), d(1930, 1, 1), d(1875, 1, 1)}, 4, d(1876, 1, 1));
  s->Houses[1].name_holder = 1;
  make_sisonn(*s, host, 1);
  const PersonTable& P = s->Persons;
  EXPECT_EQ(ends(*s)[0], 3);
  ASSERT_GE(starts(*s).size(), 2u);
  EXPECT_EQ(starts(*s)[1], 4);
  EXPECT_EQ(u(P[1].remark), "死別");
  EXPECT_EQ(P[1].away, 0);

  const TDateRec2& M = P[4];  // the new husband heads the block
  const TDateRec2& D = P[5];  // the wife again
  EXPECT_EQ(M.sex, Sex::male);
  EXPECT_EQ(u(M.relation), "妻の2番目の夫");
  EXPECT_EQ(u(M.remark), "他家から");
  EXPECT_GE(M.married - P[1].death, 365);
  EXPECT_LE(M.married - P[1].death, 365 + 1067);
  EXPECT_LE(M.marriage_age, 60);
  EXPECT_GE(M.death, M.married);
  EXPECT_EQ(u(D.name), "々");
  EXPECT_EQ(D.sex, Sex::female);
  EXPECT_EQ(D.birth, P[2].birth);
  EXPECT_EQ(D.married, M.married);
  EXPECT_EQ(u(D.remark), "2番目の夫「" + u(M.name) + "」を迎える");
  // Children born after the remarriage name the new husband.
  for (int32_t i = 6; i < s->PersonCount && i <= ends(*s)[1]; ++i) {
    EXPECT_EQ(u(P[i].relation).rfind(u(M.name) + "の", 0), 0u) << u(P[i].relation);
    EXPECT_GE(P[i].birth, M.married + 365);
  }
}

TEST(MakeSisonn, WifeDivorcesAHusbandPastHisLimit) {
  // A divorced husband may be matched as a natal record; his repeat record (a husband who had
  // remarried before) may not: the man it repeats has his own record in the house.
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "repeat record" : "husband's own record");
    auto s = make_store(100, 10);
    start_run(*s, seed_where({{0, 99}, {0, 98}}), kFemaleRemarries);
    RunHost host;
    // At the first due date the husband is 62, past 60, with more children planned.
    place_couple(*s, {d(1800, 1, 1), d(1900, 1, 1), d(1840, 1, 1), d(1920, 1, 1), d(1860, 1, 1)}, 5, d(1862, 3, 1));
    if (repeat) s->Persons[1].name = sj("々");
    make_sisonn(*s, host, 1);
    const PersonTable& P = s->Persons;
    EXPECT_EQ(ends(*s)[0], 2);
    EXPECT_EQ(u(P[1].remark), "離別");
    EXPECT_EQ(P[1].death, d(1862, 3, 1));
    EXPECT_EQ(P[1].death_age, 62);
    EXPECT_EQ(P[1].away, repeat ? 0 : 1);
    EXPECT_EQ(u(P[3].relation), "妻の2番目の夫");
    EXPECT_EQ(u(P[4].name), "々");
  }
}

TEST(MakeSisonn, RemarriageLimit) {
  {  // None allowed: a wife who dies before the first due date leaves the couple childless.
    auto s = make_store(100, 10);
    start_run(*s, seed_where({{0, 98}}), {{Box::MaleRemarryPct, "100"}, {Box::MaxRemarriages, "0"}});
    RunHost host;
    place_couple(*s, {d(1850, 1, 1), d(1930, 1, 1), d(1855, 1, 1), d(1875, 6, 1), d(1875, 1, 1)}, 6, d(1876, 1, 1));
    EXPECT_EQ(make_sisonn(*s, host, 1), -1);
    EXPECT_EQ(s->PersonCount, 3);
    EXPECT_EQ(starts(*s), std::vector<int32_t>{1});
    EXPECT_EQ(ends(*s), std::vector<int32_t>{2});
  }
  {  // A wife's remarriage beyond the limit ends the children of the couple.
    auto s = make_store(100, 10);
    start_run(*s, seed_where({{0, 99}, {0, 98}}), {{Box::FemaleRemarryPct, "100"}, {Box::MaxRemarriages, "0"}});
    RunHost host;
    place_couple(*s, {d(1850, 1, 1), d(1877, 1, 1), d(1855, 1, 1), d(1930, 1, 1), d(1875, 1, 1)}, 6, d(1876, 1, 1));
    make_sisonn(*s, host, 1);
    EXPECT_EQ(s->PersonCount, 4);  // the one child born before the husband died
    EXPECT_EQ(ends(*s), std::vector<int32_t>{3});
  }
}

TEST(MakeSisonn, PartnerPastTheLimitButAliveAtTodayStaysFit) {
  auto s = make_store(100, 10);
  start_run(*s, 5);
  RunHost host;
  // The wife is 43 at the first due date, past her limit of 41, and lives beyond Today.
  place_couple(*s, {d(1975, 1, 1), d(2070, 1, 1), d(1975, 1, 1), d(2070, 1, 1), d(2000, 1, 1)}, 3, d(2018, 1, 1), 41);
  make_sisonn(*s, host, 1);
  ASSERT_GE(s->PersonCount, 4);
  EXPECT_EQ(s->Persons[3].birth, d(2018, 1, 1));
  for (int32_t i = 3; i < s->PersonCount; ++i) EXPECT_LE(s->Persons[i].birth, s->Today);
}

TEST(MakeSisonn, HeirOldEnoughOrNextHead) {
  for (const int32_t born : {2011, 2012}) {
    bool found = false;
    for (uint64_t seed = 1; seed < 200 && !found; ++seed) {
      auto s = make_store(100, 10);
      start_run(*s, seed, {{Box::HeirSonPct, "100"}});
      RunHost host;
      place_couple(*s, {d(1980, 1, 1), d(2070, 1, 1), d(1982, 1, 1), d(2070, 1, 1), d(2005, 1, 1)}, 1, d(born, 6, 1));
      const int32_t r = make_sisonn(*s, host, 1);
      const TDateRec2& child = s->Persons[3];
      if (child.sex != Sex::male || child.death_age < 18) continue;  // a son who lives to 18 is heir
      found = true;
      if (born == 2011) {  // 15 at present
        EXPECT_EQ(r, 3);
        EXPECT_EQ(u(child.remark), "跡取り");
      } else {  // 14
        EXPECT_EQ(r, -3);
        EXPECT_EQ(u(child.remark), "次期当主");
        EXPECT_EQ(child.away, 0);
      }
    }
    EXPECT_TRUE(found) << born;
  }
}

TEST(MakeSisonn, SurvivalRateByYearOfBirth) {
  int young_1954 = 0, young_1955 = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    for (const int32_t year : {1954, 1955}) {
      auto s = make_store(100, 10);
      start_run(*s, seed, {{Box::ChildSurvivalOldPct, "0"}, {Box::ChildSurvivalModernPct, "100"}});
      RunHost host;
      place_couple(*s, {d(1925, 1, 1), d(2000, 1, 1), d(1927, 1, 1), d(2000, 1, 1), d(1950, 1, 1)}, 1,
                   year == 1954 ? d(1954, 12, 31) : d(1955, 1, 1));
      make_sisonn(*s, host, 1);
      (year == 1954 ? young_1954 : young_1955) += s->Persons[3].death_age < 20;
    }
  }
  EXPECT_EQ(young_1955, 0);   // the modern rate, 100: every child lives to 20 at least
  EXPECT_GE(young_1954, 36);  // the pre-war rate, 0: only a survival draw of 0 lets one live
}

TEST(MakeSisonn, ChildRecords) {
  auto s = make_store(100, 10);
  start_run(*s, 12, {{Box::MaleRemarryPct, "0"}, {Box::FemaleRemarryPct, "0"}});
  RunHost host;
  place_couple(*s, {d(1890, 1, 1), d(1960, 1, 1), d(1895, 1, 1), d(1960, 1, 1), d(1915, 1, 1)}, 8, d(1916, 1, 1), 45);
  s->Houses[1].intellect = 40;
  s->Houses[1].wealth = 30;
  s->Houses[1].strength = 27;  // scores sum to 97
  make_sisonn(*s, host, 1);
  ASSERT_GE(s->PersonCount, 6);
  int sons = 0, daughters = 0;
  const char* son_ordinals[] = {"", "長男", "次男", "三男", "四男", "五男", "六男", "七男", "八男"};
  const char* daughter_ordinals[] = {"", "長女", "次女", "三女", "四女", "五女", "六女", "七女", "八女"};
  TDateTime previous = 0;
  for (int32_t i = 3; i < s->PersonCount; ++i) {
    const TDateRec2& k = s->Persons[i];
    const bool son = k.sex == Sex::male;
    EXPECT_EQ(u(k.relation), std::string("夫の") + (son ? son_ordinals[++sons] : daughter_ordinals[++daughters]));
    EXPECT_EQ(u(k.kaimyou), std::string(son ? "男" : "女") + std::to_string(k.death_age) + "97");
    EXPECT_EQ(year_of(k.death) - year_of(k.birth), k.death_age);
    EXPECT_GE(k.death, k.birth);
    EXPECT_EQ(k.house, 1);
    EXPECT_EQ(k.home_house, 1);
    if (previous != 0) {
      EXPECT_GE(k.birth - previous, 455);
      EXPECT_LT(k.birth - previous, 455 + 730);
    }
    previous = k.birth;
  }
}

namespace {

struct FateCase {
  const char* what;
  Sex sex;
  int32_t age, present_age;
  int32_t wealth, intellect, strength, W;
  int32_t born_before;  // sons (or daughters) already counted, this child included
  bool heir_before;
  Draws draws;
  const char* remark;
  int away;
  bool heir;
  int32_t W_after;
};

}  // namespace

TEST(DecideFate, Rules) {
  const Sex M = Sex::male, F = Sex::female;
  const Draws any{{0, 99}};
  // Heir percentages as the dialog starts: sons 98, daughters 5.
  const FateCase cases[] = {
      {"a first son dying at 17", M, 17, 50, 100, 100, 100, 100, 1, false, {}, "早世", 0, false, 100},
      {"a son of 18 drawn heir", M, 18, 50, 100, 100, 100, 100, 1, false, {{0, 98}}, "跡取り", 0, true, 100},
      {"heir draw above the percentage, poor", M, 40, 50, 40, 30, 30, 40, 1, false, {{99, 99}}, "奉公に出る", 1, false, 40},
      {"rich with a share, heir exists", M, 40, 50, 60, 30, 30, 60, 2, true, any, "分家", 0, false, 45},
      {"rich with a share, still a child", M, 40, 18, 60, 30, 30, 60, 2, true, any, "家族", 0, false, 45},
      {"rich with a share, second son", M, 40, 50, 60, 30, 30, 51, 2, false, {{99, 99}}, "跡取り", 0, true, 51},
      {"rich with a share, first son", M, 40, 50, 60, 30, 30, 51, 1, false, {{99, 99}}, "分家", 0, false, 36},
      {"rich, no share, clever, below 70", M, 40, 50, 60, 71, 30, 50, 2, true, {{0, 99}, {0, 69}}, "独立", 0, false, 50},
      {"rich, no share, clever, 70 up", M, 40, 50, 60, 71, 30, 50, 2, true, {{0, 99}, {70, 99}}, "他家へ養子", 1, false, 50},
      {"rich, no share, clever, a child", M, 40, 18, 60, 71, 30, 50, 2, true, {{0, 99}, {70, 99}}, "家族", 0, false, 50},
      {"rich, no share, not clever", M, 40, 50, 60, 70, 30, 50, 2, true, any, "居候", 1, false, 50},
      {"poor and strong, below 50", M, 40, 50, 50, 60, 41, 50, 2, true, {{0, 99}, {0, 49}}, "分家", 0, false, 50},
      {"poor and strong, 50 up, second son of 26", M, 26, 50, 50, 60, 41, 50, 2, false, {{99, 99}, {50, 99}}, "跡取り", 0, true, 50},
      {"poor, clever", M, 40, 50, 50, 61, 39, 50, 2, true, any, "独立", 0, false, 50},
      {"poor, second son of 25", M, 25, 50, 50, 40, 40, 50, 2, false, {{99, 99}}, "奉公に出る", 1, false, 50},
      {"poor, second son of 26", M, 26, 50, 50, 40, 40, 50, 2, false, {{99, 99}}, "跡取り", 0, true, 50},
      {"service at 10 is still home", M, 40, 10, 50, 40, 40, 50, 2, true, any, "家族", 0, false, 50},
      {"service at 11", M, 40, 11, 50, 40, 40, 50, 2, true, any, "奉公に出る", 1, false, 50},
      {"a daughter dying at 17", F, 17, 50, 100, 100, 100, 100, 1, false, {}, "早世", 0, false, 100},
      {"a daughter drawn heir", F, 18, 50, 100, 100, 100, 100, 1, false, {{0, 5}}, "跡取り", 0, true, 100},
      {"rich with a share, second daughter", F, 40, 50, 61, 30, 30, 51, 2, false, {{6, 99}}, "跡取り", 0, true, 51},
      {"rich with a share, first daughter", F, 40, 50, 61, 30, 30, 51, 1, false, {{6, 99}}, "他家へ嫁ぐ", 1, false, 41},
      {"rich with a share, daughter of 15", F, 40, 15, 61, 30, 30, 51, 1, false, {{6, 99}}, "家族", 0, false, 41},
      {"rich, no share, intellect 21", F, 40, 50, 61, 21, 30, 50, 1, true, any, "他家へ嫁ぐ", 1, false, 50},
      {"rich, no share, intellect 20, 26", F, 40, 26, 61, 20, 30, 50, 1, true, any, "行かず後家", 1, false, 50},
      {"rich, no share, intellect 20, 25", F, 40, 25, 61, 20, 30, 50, 1, true, any, "家族", 0, false, 50},
      {"not rich, 161, below 20", F, 40, 50, 60, 100, 61, 50, 1, true, {{0, 99}, {0, 19}}, "独立", 0, false, 50},
      {"not rich, 161, 20 up", F, 40, 50, 60, 100, 61, 50, 1, true, {{0, 99}, {20, 99}}, "他家へ嫁ぐ", 1, false, 50},
      {"not rich, second daughter of 26", F, 26, 50, 60, 30, 30, 50, 2, false, {{6, 99}}, "跡取り", 0, true, 50},
      {"not rich, second daughter of 25", F, 25, 50, 60, 30, 30, 50, 2, false, {{6, 99}}, "奉公に出る", 1, false, 50},
  };
  for (const FateCase& c : cases) {
    auto s = make_store(100, 10);
    start_run(*s, seed_where(c.draws));
    TDateRec& h = s->Houses[1];
    h.wealth = c.wealth;
    h.intellect = c.intellect;
    h.strength = c.strength;
    TDateRec2& k = s->Persons[5];
    k.sex = c.sex;
    k.death_age = c.age;
    k.birth = encode_date(2026 - c.present_age, 5, 5);
    k.away = 7;
    LineState st;
    st.W = c.W;
    (c.sex == M ? st.sons : st.daughters) = c.born_before;
    st.heir = c.heir_before ? 2 : 0;
    Rng replay = s->rng;
    decide_fate(*s, 1, 5, st);
    EXPECT_EQ(u(k.remark), c.remark) << c.what;
    EXPECT_EQ(k.away, c.away) << c.what;
    EXPECT_EQ(st.heir, c.heir ? 5 : (c.heir_before ? 2 : 0)) << c.what;
    EXPECT_EQ(st.W, c.W_after) << c.what;
    for (std::size_t n = 0; n < c.draws.size(); ++n) replay.R(100);
    EXPECT_EQ(s->rng.R(1 << 30), replay.R(1 << 30)) << c.what << ": draws made";
  }
}

TEST(MakeSisonn, FullTableStops) {
  {  // The first child does not fit: the call ends with the block open.
    auto s = make_store(3, 10);
    start_run(*s, 1);
    CountingHost host;
    place_couple(*s, {d(1900, 1, 1), d(1980, 1, 1), d(1902, 1, 1), d(1980, 1, 1), d(1922, 1, 1)}, 3, d(1923, 1, 1));
    EXPECT_EQ(make_sisonn(*s, host, 1), -1);
    EXPECT_EQ(host.full_calls, 1);
    EXPECT_EQ(s->PersonCount, 3);
    EXPECT_TRUE(ends(*s).empty());
  }
  {  // The husband's continuation record does not fit.
    auto s = make_store(3, 10);
    start_run(*s, seed_where({{0, 98}}), kMaleRemarries);
    CountingHost host;
    place_couple(*s, {d(1850, 1, 1), d(1930, 1, 1), d(1850, 6, 1), d(1900, 1, 1), d(1880, 1, 1)}, 5, d(1883, 1, 1), 31);
    EXPECT_EQ(make_sisonn(*s, host, 1), -1);
    EXPECT_EQ(host.full_calls, 1);
    EXPECT_EQ(ends(*s), std::vector<int32_t>{2});
    EXPECT_EQ(starts(*s), (std::vector<int32_t>{1, 3}));
  }
  // The wife's remarriage needs two records: short of them, a beep only (the caption stays), also
  // when the continuation record would lie past the table's last slot.
  for (const int32_t capacity : {4, 3}) {
    auto s = make_store(capacity, 10);
    start_run(*s, seed_where({{0, 99}, {0, 98}}), kFemaleRemarries);
    CountingHost host;
    place_couple(*s, {d(1800, 1, 1), d(1900, 1, 1), d(1840, 1, 1), d(1920, 1, 1), d(1860, 1, 1)}, 5, d(1862, 3, 1));
    EXPECT_EQ(make_sisonn(*s, host, 1), -1) << capacity;
    EXPECT_EQ(host.beep_calls, 1) << capacity;
    EXPECT_EQ(host.full_calls, 0) << capacity;
    EXPECT_TRUE(s->gen.CapacityFull);
    EXPECT_EQ(s->PersonCount, 3) << capacity;
  }
}

// Who is fit for the child due on NextBirth, at the edges of every comparison.
TEST(MakeSisonn, FitnessBoundaries) {
  const TDateTime today = kToday();
  const TDateTime due = d(2000, 6, 1);
  struct Case {
    const char* what;
    TDateTime husband_birth, husband_death, wife_death, next_birth;
    int32_t birth_limit, children;
    int born;  // children born
  } cases[] = {
      {"wife dies on the due date", d(1958, 1, 1), d(2080, 1, 1), due, due, 45, 1, 0},
      {"wife dies the day after", d(1958, 1, 1), d(2080, 1, 1), due + 1, due, 45, 1, 1},
      {"due on Today", d(1958, 1, 1), d(2080, 1, 1), d(2080, 1, 1), today, 80, 1, 1},
      {"due the day after Today", d(1958, 1, 1), d(2080, 1, 1), d(2080, 1, 1), today + 1, 80, 1, 0},
      {"wife at her limit", d(1958, 1, 1), d(2080, 1, 1), d(2010, 1, 1), due, 40, 2, 2},
      {"wife past her limit, dying before Today", d(1958, 1, 1), d(2080, 1, 1), d(2010, 1, 1), due, 39, 2, 1},
      {"wife past her limit, dying on Today", d(1958, 1, 1), d(2080, 1, 1), today, due, 39, 2, 2},
      {"husband at 60", d(1940, 1, 1), d(2010, 1, 1), d(2080, 1, 1), due, 45, 2, 2},
      {"husband at 61, dying before Today", d(1939, 1, 1), d(2010, 1, 1), d(2080, 1, 1), due, 45, 2, 1},
      {"husband dies on the due date", d(1958, 1, 1), due, d(2080, 1, 1), due, 45, 1, 0},
  };
  for (const Case& c : cases) {
    auto s = make_store(100, 10);
    start_run(*s, 3, {{Box::MaleRemarryPct, "0"}, {Box::FemaleRemarryPct, "0"}});
    RunHost host;
    place_couple(*s, {c.husband_birth, c.husband_death, d(1960, 1, 1), c.wife_death, d(1990, 1, 1)}, c.children,
                 c.next_birth, c.birth_limit);
    make_sisonn(*s, host, 1);
    EXPECT_EQ(s->PersonCount - 3, c.born) << c.what;
    if (c.born > 0) {
      EXPECT_EQ(s->Persons[3].birth, c.next_birth) << c.what;
    }
  }
}
