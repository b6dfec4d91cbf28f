// A line through the generations: weddings, heirs heading the next block with their spouses, the
// generation labels, and the table running out between generations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen_fixture.h"
#include "generation/founding.h"
#include "generation/house_line.h"
#include "generation/run.h"
#include "generation/texts.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

TEST(GenerationLabel, KanjiNumeralsContinueTheTable) {
  auto s = make_store(100, 10);
  struct Case {
    int32_t n;
    const char* text;
  } cases[] = {{121, "百二十一"}, {199, "百九十九"}, {200, "二百"}, {305, "三百五"}, {1000, "千"}, {1010, "千十"},
               {2468, "二千四百六十八"}, {10000, "一万"}, {12345, "一万二千三百四十五"}};
  for (const Case& c : cases) EXPECT_EQ(u(kanji_numeral(c.n)), c.text) << c.n;
  EXPECT_EQ(u(words::generation_label(s->dict, 2)), "二代目");
  EXPECT_EQ(u(words::generation_label(s->dict, 3)), "三代目");
  EXPECT_EQ(u(words::generation_label(s->dict, 11)), "十一代目");
  EXPECT_EQ(u(words::generation_label(s->dict, 120)), "百二十代目");
  EXPECT_EQ(u(words::generation_label(s->dict, 121)), "百二十一代目");
  EXPECT_EQ(u(words::generation_label(s->dict, 250)), "二百五十代目");
}

TEST(GenerationLabel, OrdinalsBeyondTheTable) {
  auto s = make_store(100, 10);
  std::string scratch;
  EXPECT_EQ(u(words::son_ordinal(s->dict, 1, scratch)), "長男");
  EXPECT_EQ(u(words::son_ordinal(s->dict, 2, scratch)), "次男");
  EXPECT_EQ(u(words::son_ordinal(s->dict, 27, scratch)), "二十七男");
  EXPECT_EQ(u(words::son_ordinal(s->dict, 28, scratch)), "二十八男");
  EXPECT_EQ(u(words::daughter_ordinal(s->dict, 1, scratch)), "長女");
  EXPECT_EQ(u(words::daughter_ordinal(s->dict, 31, scratch)), "三十一女");
  EXPECT_EQ(u(words::daughter_ordinal(s->dict, 125, scratch)), "百二十五女");
}

TEST(MakeKodomo, PartnerWhoWouldDieBeforeTheWeddingLivesPastIt) {
  auto s = make_store(1000, 10);
  start_run(*s, 4, {{Box::ChildBlessPct, "0"}});  // no children: the couple's dates stay as wed
  RunHost host;
  for (int k = 0; k < 30; ++k) {
    s->PersonCount = 1;
    s->Houses[1].block_starts = {1};
    s->Houses[1].block_ends.clear();
    TDateRec2& h = s->Persons[1];
    TDateRec2& w = s->Persons[2];
    h = TDateRec2{};
    w = TDateRec2{};
    h.sex = Sex::male;
    w.sex = Sex::female;
    h.birth = encode_date(1850, 3, 1);
    h.death = h.birth + 10;  // would die long before any wedding
    w.birth = encode_date(1852, 3, 1);
    w.death = encode_date(1920, 1, 1);
    s->PersonCount = 3;
    make_kodomo(*s, host, 1);
    EXPECT_EQ(h.married, w.married);
    EXPECT_GE(h.death - h.married, 150);
    EXPECT_LE(h.death - h.married, 150 + 364);
    EXPECT_EQ(h.death_age, year_of(h.death) - 1850);
    EXPECT_EQ(h.marriage_age, year_of(h.married) - 1850);
    EXPECT_EQ(w.death, encode_date(1920, 1, 1));  // she outlives the wedding anyway
    EXPECT_EQ(w.marriage_age, year_of(w.married) - 1852);
    EXPECT_EQ(s->Houses[1].block_ends, std::vector<int32_t>{2});  // childless: the line ends
  }
}

namespace {

// The first block of some house whose head is a copy of a daughter (a female heir's block).
struct Found {
  int32_t house = 0;
  std::size_t block = 0;
};

Found find_block(const Store& s, bool female_heir) {
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    for (std::size_t b = 1; b < house.block_starts.size(); ++b) {
      const int32_t st = house.block_starts[b];
      const TDateRec2& heir = s.Persons[female_heir ? st + 1 : st];
      const std::string head = u(heir.relation);
      // A continuation record ("々") of a remarriage copies the relation too.
      if (u(heir.name) != "々" && head.size() > 6 && head.substr(head.size() - 6) == "代目") return {h, b};
    }
  }
  return {};
}

}  // namespace

TEST(MakeKodomo, HeirsHeadTheNextBlock) {
  auto s = make_store();
  start_run(*s, 14, {{Box::FounderHouseCount, "40"}, {Box::StartYear, "1750"}, {Box::HeirDaughterPct, "50"}});
  RunHost host;
  ASSERT_TRUE(founding_stage(*s, host));
  const PersonTable& P = s->Persons;

  const Found male = find_block(*s, false);
  ASSERT_NE(male.house, 0);
  {
    const int32_t st = s->Houses[static_cast<std::size_t>(male.house)].block_starts[male.block];
    const TDateRec2& H = P[st];
    const TDateRec2& bride = P[st + 1];
    EXPECT_EQ(H.sex, Sex::male);
    EXPECT_EQ(H.away, 0);
    EXPECT_EQ(u(bride.relation), u(H.name) + "の妻");
    EXPECT_EQ(u(bride.remark), "他家から");
    EXPECT_EQ(bride.sex, Sex::female);
    EXPECT_GE(year_of(bride.birth) - year_of(H.birth), 0);
    EXPECT_LE(year_of(bride.birth) - year_of(H.birth), 2);
    EXPECT_EQ(H.married, bride.married);
    // The heir's own record stays among his parents' children, as "跡取り".
    int32_t original = 0;
    for (int32_t i = 1; i < st; ++i) {
      if (P[i].home_house == male.house && P[i].name == H.name && P[i].birth == H.birth && u(P[i].remark) == "跡取り") original = i;
    }
    ASSERT_NE(original, 0);
    EXPECT_EQ(H.remark, P[original].relation);  // for example 太郎の長男
  }

  const Found female = find_block(*s, true);
  ASSERT_NE(female.house, 0);
  {
    const int32_t st = s->Houses[static_cast<std::size_t>(female.house)].block_starts[female.block];
    const TDateRec2& husband = P[st];
    const TDateRec2& H = P[st + 1];
    EXPECT_EQ(husband.sex, Sex::male);
    EXPECT_EQ(u(husband.relation), u(H.name) + "の夫");
    EXPECT_EQ(u(husband.remark), "他家から");
    EXPECT_GE(year_of(husband.birth) - year_of(H.birth), 0);
    EXPECT_LE(year_of(husband.birth) - year_of(H.birth), 1);
    EXPECT_EQ(H.sex, Sex::female);
    EXPECT_EQ(H.away, 0);
    EXPECT_EQ(husband.married, H.married);
    // Her children name him as their father.
    const std::vector<int32_t>& ends = s->Houses[static_cast<std::size_t>(female.house)].block_ends;
    for (int32_t i = st + 2; i <= ends[female.block]; ++i) {
      if (u(P[i].name) == "々" || u(P[i].remark) == "他家から") break;
      EXPECT_EQ(u(P[i].relation).rfind(u(husband.name) + "の", 0), 0u);
    }
  }
}

// The table running out as an heir's couple is entered: a large run shows where that happens,
// and a table ending there stops the line, leaving its new block open.
TEST(MakeKodomo, FullTableBetweenGenerations) {
  const std::initializer_list<BoxSetting> typed = {
      {Box::FounderHouseCount, "40"}, {Box::StartYear, "1750"}, {Box::HeirDaughterPct, "50"}};
  auto big = make_store();
  start_run(*big, 14, typed);
  RunHost big_host;
  ASSERT_TRUE(founding_stage(*big, big_host));
  // Male heir: no room for his copy. Female heir: room for one record, not the two of the couple,
  // or none, so that her copy would lie past the table's last slot.
  const std::pair<bool, int32_t> cases[] = {{false, 0}, {true, 1}, {true, 0}};
  for (const auto& [female_heir, spare] : cases) {
    const Found f = find_block(*big, female_heir);
    ASSERT_NE(f.house, 0);
    const int32_t st = big->Houses[static_cast<std::size_t>(f.house)].block_starts[f.block];
    auto s = make_store(st + spare, 100);
    BoxTexts b = boxes_with(*s, typed);
    FixedClock clock(s->Today, 14);
    CountingHost host;
    const RunOutcome out = make_sample(*s, host, b, clock);
    EXPECT_FALSE(out.founding_complete);
    EXPECT_GE(host.full_calls, 1);
    EXPECT_EQ(host.beep_calls, 0);
    const TDateRec& house = s->Houses[static_cast<std::size_t>(f.house)];
    ASSERT_EQ(house.block_starts.size(), f.block + 1);
    EXPECT_EQ(house.block_starts.back(), st);
    EXPECT_EQ(house.block_ends.size(), f.block);  // the new block stays open
    EXPECT_GE(s->HouseCount, f.house);
    for (int32_t i = 1; i < st; ++i) ASSERT_EQ(s->Persons[i].name, big->Persons[i].name) << i;
  }
}
