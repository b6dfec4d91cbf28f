// The statistics series: exact figures of the hand-made line, and the series of generated samples
// against the same figures counted directly, person by person and year by year.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gen_fixture.h"
#include "generation/extinction.h"
#include "generation/run.h"
#include "generation/statistics.h"
#include "line_fixture.h"
#include "population/same_person.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

int32_t year(TDateTime t) { return decode_date(t).year; }

TEST(Statistics, HandMadeLine) {
  auto s = make_line_store();
  s->Persons[15].birth = encode_date(1990, 5, 5);  // 正太 alive on Today, 36
  s->Persons[15].death = encode_date(2040, 1, 1);
  const SampleStatistics st = sample_statistics(*s);

  EXPECT_EQ(st.first_year, 1800);
  ASSERT_EQ(st.alive.size(), 2026u - 1800u + 1u);
  // 1850: 太郎, 竹, 一郎, 梅, 二郎, よね, 次郎, つる, 新吉, さく; 花 died in 1830, 三郎 was born in 1852.
  EXPECT_EQ(st.alive[1850 - 1800], 10);
  EXPECT_EQ(st.alive[1800 - 1800], 2);
  EXPECT_EQ(st.alive[2026 - 1800], 1);

  // Founded: houses 1 and 3 in the 1820s, house 2 in the 1860s. Extinct: house 1 in the 1890s
  // (よね, 1899; the daughter who married out and the branch founder no longer count), house 3 in
  // the 1870s (its daughter was matched as the natal record of house 1's bride); house 2 lives on.
  EXPECT_EQ(st.first_decade, 1820);
  EXPECT_EQ(st.founded, (std::vector<int32_t>{2, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(st.extinct, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 1}));

  EXPECT_EQ(st.first_century, 18);
  ASSERT_EQ(st.deaths.size(), 2u);
  // 1800s: 花 25, 太郎 50, 三郎 8, 竹 50, 次郎 70, つる 71, 一郎 59 (his later record), 梅 62, よね 69.
  EXPECT_EQ(st.deaths[0], (std::array<int32_t, 10>{1, 0, 1, 0, 0, 3, 2, 2, 0, 0}));
  // 1900s: 二郎 66 (the divorce in his branch house is not his death), 新吉 74, さく 82.
  EXPECT_EQ(st.deaths[1], (std::array<int32_t, 10>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0}));
  EXPECT_DOUBLE_EQ(st.mean_age[1], (66 + 74 + 82) / 3.0);

  std::array<int32_t, SampleStatistics::kPyramidBands> males{};
  males[3] = 1;
  EXPECT_EQ(st.males, males);
  EXPECT_EQ(st.females, (std::array<int32_t, SampleStatistics::kPyramidBands>{}));
}

// The chart's age bands reach the band of the oldest death and no further: a highest age of 79
// leaves no empty bands 80 and 90–.
TEST(Statistics, AgeBandsFollowTheOldestDeath) {
  auto line = make_line_store();
  // さく died at 82, the oldest of the line.
  EXPECT_EQ(age_bands_used(sample_statistics(*line)), 9);

  struct Case {
    std::vector<std::pair<int, int>> deaths;  // (century index, band)
    int bands;
  };
  const Case cases[] = {
      {{}, 1},                         // no deaths: one band to draw the axis on
      {{{0, 0}}, 1},                   // only infants
      {{{0, 2}, {1, 7}}, 8},           // highest age 70–79 in the later century
      {{{0, 7}, {1, 3}}, 8},           // ... or in the earlier one
      {{{0, 1}, {0, 9}}, 10},          // 90 and over: every band
      {{{2, 4}, {0, 0}, {1, 5}}, 6},   // gaps between bands do not end the range
  };
  for (const Case& c : cases) {
    SampleStatistics st;
    st.first_century = 16;
    for (const auto& [century, band] : c.deaths) {
      if (st.deaths.size() <= static_cast<std::size_t>(century)) st.deaths.resize(static_cast<std::size_t>(century) + 1);
      st.deaths[static_cast<std::size_t>(century)][static_cast<std::size_t>(band)] += 1;
    }
    EXPECT_EQ(age_bands_used(st), c.bands) << "highest band expected " << c.bands - 1;
  }
}

// Each series counted directly: every person against every year, every house against every decade.
TEST(Statistics, GeneratedSamplesAgainstDirectCounts) {
  for (uint64_t seed : {4u, 9u}) {
    auto s = make_store(300'000, 3'000);
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}, {Box::StartYear, "1750"}});
    FixedClock clock(s->Today, seed);
    RunHost host;
    create_sample(*s, host, boxes, clock);
    const SampleStatistics st = sample_statistics(*s);

    const std::vector<int32_t> same = same_person_as(*s);
    const std::vector<int32_t> life = life_records(*s, same);
    std::vector<const TDateRec2*> people;  // the record standing for each person
    for (int32_t i = 1; i < s->PersonCount; ++i) {
      if (same[static_cast<std::size_t>(i)] != i) continue;
      const int32_t l = life[static_cast<std::size_t>(i)];
      people.push_back(&s->Persons[l != 0 ? l : i]);
    }
    const int32_t today = year(s->Today);
    for (int32_t y = st.first_year; y <= today; ++y) {
      int32_t n = 0;
      for (const TDateRec2* p : people) {
        if (p->birth > s->Today) continue;
        const int32_t end = p->death <= s->Today ? year(p->death) : today;
        n += year(p->birth) <= y && y <= end;
      }
      ASSERT_EQ(st.alive[static_cast<std::size_t>(y - st.first_year)], n) << "seed " << seed << " year " << y;
    }

    std::map<int32_t, int32_t> deaths;
    std::map<std::pair<int32_t, int32_t>, int32_t> bands;
    std::array<int32_t, SampleStatistics::kPyramidBands> males{}, females{};
    for (int32_t i = 1; i < s->PersonCount; ++i) {
      if (same[static_cast<std::size_t>(i)] != i) continue;
      const int32_t l = life[static_cast<std::size_t>(i)];
      const TDateRec2& p = s->Persons[l != 0 ? l : i];
      if (p.birth > s->Today) continue;
      if (p.death <= s->Today) {
        if (l == 0) continue;
        ++deaths[year(p.death) / 100];
        ++bands[{year(p.death) / 100, std::min(std::max(p.death_age, 0) / 10, 9)}];
      } else {
        const int32_t band = std::min((today - year(p.birth)) / 10, 10);
        (p.sex == Sex::male ? males : females)[static_cast<std::size_t>(band)] += 1;
      }
    }
    for (const auto& [key, n] : bands) {
      ASSERT_GE(key.first, st.first_century);
      EXPECT_EQ(st.deaths[static_cast<std::size_t>(key.first - st.first_century)][static_cast<std::size_t>(key.second)], n);
    }
    int32_t listed = 0;
    for (const auto& c : st.deaths)
      for (int32_t n : c) listed += n;
    int32_t counted = 0;
    for (const auto& [c, n] : deaths) counted += n;
    EXPECT_EQ(listed, counted);
    EXPECT_EQ(st.males, males);
    EXPECT_EQ(st.females, females);

    int32_t founded = 0, extinct = 0;
    for (int32_t n : st.founded) founded += n;
    for (int32_t n : st.extinct) extinct += n;
    EXPECT_EQ(founded, s->HouseCount);
    EXPECT_EQ(extinct, ck_dannzetu(*s).extinct);
    // Every founding house was founded in the decades after the start year.
    EXPECT_GE(st.first_decade, 1750);
  }
}

}  // namespace
