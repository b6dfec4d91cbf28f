// Families as rows: the hand-made line family by family (a repeat record standing for the partner
// it repeats, an heir and a bride by their standing records, a divorce, a widowing), blocks that
// make no family, and the rules every generated sample keeps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gen_fixture.h"
#include "generation/run.h"
#include "line_fixture.h"
#include "population/families.h"
#include "population/same_person.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

// A family as one readable line: house, husband, wife and children as persons (standing records),
// the dates and how it ended.
std::string family_text(const Family& f, const People& people) {
  const auto person = [&](int32_t r) { return std::to_string(r != 0 ? people.standing(r) : 0); };
  std::string t = "h" + std::to_string(f.house) + " " + person(f.husband) + "+" + person(f.wife) + " [";
  for (int32_t c = f.first_child; c <= f.last_child; ++c) t += (c > f.first_child ? " " : "") + person(c);
  t += "] ";
  t += f.married != 0 ? iso_date(f.married) : "-";
  t += " " + u(end_text(f.end)) + " ";
  t += f.end != MarriageEnd::none ? iso_date(f.ended) : "-";
  return t;
}

std::vector<std::string> texts(const std::vector<Family>& families, const People& people) {
  std::vector<std::string> out;
  for (const Family& f : families) out.push_back(family_text(f, people));
  return out;
}

TEST(Families, HandMadeLineFamilyByFamily) {
  const auto s = make_line_store();
  const People people(*s);
  // 5 (々) is 太郎, 1; the heir 一郎's record 3 in his parents' block is his head record 8; the bride
  // よね's natal record 18 in house 3 is her own record 9; the branch founder 二郎 (11) is his record
  // 7; さく's repeat record 14 is 12. 二郎 and さく divorced (11: 離別, the divorce date as its death);
  // the other marriages end at the first death of the partners.
  EXPECT_EQ(texts(families_of(*s, people), people),
            (std::vector<std::string>{
                "h1 1+2 [8 4] 1825-04-01 死別 1830-05-05",
                "h1 1+6 [7] 1832-01-01 死別 1850-03-01",
                "h1 8+9 [10] 1850-02-02 死別 1885-01-01",
                "h2 7+12 [] 1860-06-06 離別 1871-01-01",
                "h2 13+12 [15] 1872-04-04 死別 1910-03-03",
                "h3 16+17 [9] 1826-03-03 死別 1870-01-01",
            }));
  // The houses asked for, in the order asked.
  const std::vector<int32_t> some = {3, 2};
  EXPECT_EQ(texts(families_of(*s, people, some), people),
            (std::vector<std::string>{"h3 16+17 [9] 1826-03-03 死別 1870-01-01", "h2 7+12 [] 1860-06-06 離別 1871-01-01",
                                      "h2 13+12 [15] 1872-04-04 死別 1910-03-03"}));
}

// Who is husband and wife, when a marriage has ended and how: each case changes the hand-made
// line and gives the family of house 3 (or none).
TEST(Families, PartnersDatesAndEnds) {
  const struct Case {
    const char* what;
    void (*change)(Store&);
    const char* expected;  // house 3's family, "" for none
  } cases[] = {
      {"as made", [](Store&) {}, "h3 16+17 [9] 1826-03-03 死別 1870-01-01"},
      {"both alive on Today",
       [](Store& s) {
         s.Persons[16].death = s.Today + 1;
         s.Persons[17].death = encode_date(2030, 1, 1);
       },
       "h3 16+17 [9] 1826-03-03  -"},
      {"a death on Today ends it",
       [](Store& s) {
         s.Persons[16].death = encode_date(2030, 1, 1);
         s.Persons[17].death = s.Today;
       },
       "h3 16+17 [9] 1826-03-03 死別 2026-12-30"},
      {"the wife's death first", [](Store& s) { s.Persons[17].death = encode_date(1860, 1, 1); },
       "h3 16+17 [9] 1826-03-03 死別 1860-01-01"},
      {"a divorce, whatever the deaths",
       [](Store& s) {
         s.Persons[17].remark = sj("離別");
         s.Persons[17].death = encode_date(1840, 2, 2);
       },
       "h3 16+17 [9] 1826-03-03 離別 1840-02-02"},
      {"the husband's date first", [](Store& s) { s.Persons[17].married = encode_date(1827, 7, 7); },
       "h3 16+17 [9] 1826-03-03 死別 1870-01-01"},
      {"the husband's date unset: the wife's",
       [](Store& s) {
         s.Persons[16].married = 0;
         s.Persons[17].married = encode_date(1827, 7, 7);
       },
       "h3 16+17 [9] 1827-07-07 死別 1870-01-01"},
      {"the husband's record matched as a natal record holds the other house's wedding: the wife's",
       [](Store& s) {
         s.Persons[16].went_to = 2;
         s.Persons[16].married = encode_date(1840, 8, 8);
       },
       "h3 16+17 [9] 1826-03-03 死別 1870-01-01"},
      {"neither date set",
       [](Store& s) {
         s.Persons[16].married = 0;
         s.Persons[17].married = 0;
       },
       "h3 16+17 [9] - 死別 1870-01-01"},
      {"a woman first: no husband", [](Store& s) { s.Persons[16].sex = Sex::female; },
       "h3 0+17 [9] 1826-03-03 死別 1875-05-05"},
      {"a man second: no wife", [](Store& s) { s.Persons[17].sex = Sex::male; },
       "h3 16+0 [9] 1826-03-03 死別 1870-01-01"},
      {"neither: no family",
       [](Store& s) {
         s.Persons[16].sex = Sex::female;
         s.Persons[17].sex = Sex::male;
       },
       ""},
  };
  for (const Case& c : cases) {
    const auto s = make_line_store();
    c.change(*s);
    const People people(*s);
    const std::vector<int32_t> house3 = {3};
    const std::vector<Family> f = families_of(*s, people, house3);
    EXPECT_EQ(f.empty() ? std::string() : family_text(f[0], people), c.expected) << c.what;
    EXPECT_LE(f.size(), 1u) << c.what;
  }
}

// On generated samples: husbands are men and wives women (records and persons alike), every record
// from a block's third on is a child of that block's family, no person is a child of two families,
// no family names a repeat record as a child, and a divorce is dated by a partner's record.
TEST(Families, GeneratedSamplesKeepTheRules) {
  for (const uint64_t seed : {3u, 11u}) {
    auto s = make_store(300'000, 3'000);
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}});
    FixedClock clock(s->Today, seed);
    RunHost host;
    create_sample(*s, host, boxes, clock);
    const People people(*s);
    const std::vector<Family> families = families_of(*s, people);
    ASSERT_GT(families.size(), 100u);

    std::map<int32_t, int> as_child;
    int divorces = 0, widowings = 0, lasting = 0;
    int64_t children = 0, block_children = 0;
    for (const Family& f : families) {
      for (const int32_t spouse : {f.husband, f.wife}) {
        if (spouse == 0) continue;
        ASSERT_GE(spouse, 1);
        ASSERT_LT(spouse, s->PersonCount);
        EXPECT_EQ(s->Persons[people.standing(spouse)].sex, s->Persons[spouse].sex) << seed << " " << spouse;
      }
      if (f.husband != 0) {
        EXPECT_EQ(s->Persons[f.husband].sex, Sex::male) << seed;
      }
      if (f.wife != 0) {
        EXPECT_EQ(s->Persons[f.wife].sex, Sex::female) << seed;
      }
      EXPECT_TRUE(f.husband != 0 || f.wife != 0);
      for (int32_t c = f.first_child; c <= f.last_child; ++c) {
        ++children;
        ++as_child[people.standing(c)];
        EXPECT_NE(u(s->Persons[c].name), "々") << seed << " " << c;
      }
      switch (f.end) {
        case MarriageEnd::divorce:
          ++divorces;
          EXPECT_TRUE((f.husband != 0 && s->Persons[f.husband].death == f.ended) ||
                      (f.wife != 0 && s->Persons[f.wife].death == f.ended))
              << seed;
          break;
        case MarriageEnd::death:
          ++widowings;
          EXPECT_LE(f.ended, s->Today);
          break;
        case MarriageEnd::none: ++lasting; break;
      }
    }
    for (int32_t h = 1; h <= s->HouseCount; ++h) {
      const TDateRec& house = s->Houses[static_cast<std::size_t>(h)];
      for (std::size_t b = 0; b < house.block_starts.size(); ++b) {
        const BlockRange r = block_range(*s, house, b);
        if (r.last - r.first >= 2) block_children += r.last - r.first - 1;
      }
    }
    EXPECT_EQ(children, block_children) << seed;
    for (const auto& [person, n] : as_child) EXPECT_EQ(n, 1) << seed << " person " << person;
    EXPECT_GT(divorces, 0) << seed;
    EXPECT_GT(widowings, 0) << seed;
    EXPECT_GT(lasting, 0) << seed;
  }
}

}  // namespace
