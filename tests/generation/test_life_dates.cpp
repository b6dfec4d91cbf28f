// Life-event dates: children per couple, weddings, child-bearing limits and days of a year, by the
// era of the wife's year of birth.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "generation/life_dates.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

// A store with the default settings read and one woman at record 1.
StorePtr with_wife(int32_t year_of_birth, std::initializer_list<BoxSetting> typed = {}) {
  // The era is taken from the wife's year of birth, so the tests vary that alone. The typed
  // settings have to go in through start_run, before a test reads or overrides s->settings.
  auto s = make_store(100, 10);
  start_run(*s, 17, typed);
  s->Persons[1].birth = encode_date(year_of_birth, 6, 15);
  s->Persons[1].sex = Sex::female;
  return s;
}

}  // namespace

TEST(Era, BandBoundaries) {
  struct Case {
    int32_t year;
    Era era;
  } cases[] = {{1, Era::old},         {1882, Era::old},         {1883, Era::middle}, {1955, Era::middle},
               {1956, Era::modern},   {3000, Era::modern},      {3001, Era::out_of_range},
               {100000, Era::out_of_range}};
  for (const Case& c : cases) EXPECT_EQ(era_of(c.year), c.era) << c.year;
  // The optional second argument is the first year that counts as out of range: with 9001 the year
  // 9000 is still modern, while without it 3001 is already outside.
  EXPECT_EQ(era_of(9000, 9001), Era::modern);
  EXPECT_EQ(era_of(9001, 9001), Era::out_of_range);
}

TEST(GetKoNoKazu, TablesByEraInDrawOrder) {
  // The years stand on both sides of each boundary. 3001 still draws from the new table, because
  // the child count ends its last era at 9001, not at 3001 as the weddings do.
  for (int32_t year : {1700, 1882, 1883, 1955, 1956, 3001, 9000, 9001}) {
    auto s = with_wife(year);
    const ChildTable& old_t = s->settings.ChildTableOld;
    const ChildTable& new_t = s->settings.ChildTableNew;
    for (int k = 0; k < 200; ++k) {
      // The generator is copied before the call, so the copy yields the same numbers and the
      // expected result can be worked out draw by draw.
      Rng replay = s->rng;
      const int32_t n = get_ko_no_kazu(*s, 1);
      int32_t want = 0;
      // The blessing draw comes first in every era, even for 9001, where no table follows and the
      // count stays 0.
      if (replay.R(100) < s->settings.ChildBlessPct) {
        if (year < 1883) {
          want = old_t.v[static_cast<std::size_t>(replay.R(old_t.count))];
        } else if (year < 1956) {
          // The old table's draw needs a statement of its own: C++ doesn't fix the order in which
          // the operands of + are evaluated, and swapped draws would pick other entries.
          const int32_t a = old_t.v[static_cast<std::size_t>(replay.R(old_t.count))];
          want = (a + new_t.v[static_cast<std::size_t>(replay.R(new_t.count))]) / 2;
        } else if (year < 9001) {
          want = new_t.v[static_cast<std::size_t>(replay.R(new_t.count))];
        }
      }
      ASSERT_EQ(n, want) << year;
      // One more draw from each generator agrees only if both have used up equally many numbers;
      // it also moves s->rng on for the next round.
      ASSERT_EQ(s->rng.R(1 << 30), replay.R(1 << 30)) << year;
    }
  }
}

TEST(GetKoNoKazu, MiddleEraHalvesTheSum) {
  auto s = with_wife(1883, {{Box::ChildBlessPct, "100"}});
  // One-entry tables leave nothing to chance: (3 + 4) / 2 gives 3 in integer division, and with
  // the old table empty (0 + 4) / 2 gives 2.
  s->settings.ChildTableOld.count = 1;
  s->settings.ChildTableOld.v[0] = 3;
  s->settings.ChildTableNew.count = 1;
  s->settings.ChildTableNew.v[0] = 4;
  EXPECT_EQ(get_ko_no_kazu(*s, 1), 3);
  // An empty table contributes 0.
  s->settings.ChildTableOld.count = 0;
  EXPECT_EQ(get_ko_no_kazu(*s, 1), 2);
}

TEST(GetKoNoKazu, BlessingPercentage) {
  auto never = with_wife(1800, {{Box::ChildBlessPct, "0"}});
  auto always = with_wife(1800, {{Box::ChildBlessPct, "100"}});
  for (int k = 0; k < 300; ++k) {
    EXPECT_EQ(get_ko_no_kazu(*never, 1), 0);
    // At least 1 also requires that the old table holds no entry of 0.
    EXPECT_GE(get_ko_no_kazu(*always, 1), 1);
  }
}

TEST(GetKekkonn, WeddingDaysByEra) {
  struct Case {
    int32_t year;
    int32_t lo, span;  // the wedding lies lo … lo + span − 1 days after the birth
  } cases[] = {{1882, 5475, 2190}, {1883, 6570, 4015}, {1955, 6570, 4015}, {1956, 8030, 5110}, {3000, 8030, 5110}};
  for (const Case& c : cases) {
    auto s = with_wife(c.year);
    const TDateTime b = s->Persons[1].birth;
    TDateTime lo = 1e18, hi = -1e18;
    for (int k = 0; k < 3000; ++k) {
      Rng replay = s->rng;
      const TDateTime m = get_kekkonn(*s, 1);
      ASSERT_EQ(m, b + c.lo + replay.R(c.span)) << c.year;
      lo = std::min(lo, m - b);
      hi = std::max(hi, m - b);
    }
    EXPECT_GE(lo, c.lo) << c.year;
    EXPECT_LE(hi, c.lo + c.span - 1) << c.year;
    // The draws must also fill the range: for 1882 the span is 2190, so the earliest and latest
    // wedding must lie more than 1971 days apart.
    EXPECT_GT(hi - lo, c.span * 9 / 10) << c.year;
  }
  auto late = with_wife(3001);
  Rng replay = late->rng;
  EXPECT_EQ(get_kekkonn(*late, 1), 0);
  EXPECT_EQ(late->rng.R(1 << 30), replay.R(1 << 30));  // no draw
}

TEST(GetSyussannGenkai, LimitSpreadAndFirstBirthByEra) {
  struct Case {
    int32_t year;
    int32_t limit_lo;
    int32_t spread;
  } cases[] = {{1882, 31, 730}, {1883, 36, 1095}, {1955, 36, 1095}, {1956, 41, 1460}};
  for (const Case& c : cases) {
    auto s = with_wife(c.year);
    const TDateTime married = encode_date(c.year + 20, 3, 1);
    TDateTime first_lo = 1e18, first_hi = -1e18;
    for (int k = 0; k < 4000; ++k) {
      Rng replay = s->rng;
      // The age limit is returned, while the first birth date and the spread are left in s->gen,
      // so both are read after each call.
      const int32_t limit = get_syussann_genkai(*s, 1, married);
      // The age is drawn before the date.
      ASSERT_EQ(limit, c.limit_lo + replay.R(5));
      ASSERT_EQ(s->gen.NextBirth, married + 365 + replay.R(c.spread));
      ASSERT_EQ(s->gen.BirthSpread, c.spread);
      first_lo = std::min(first_lo, s->gen.NextBirth - married);
      first_hi = std::max(first_hi, s->gen.NextBirth - married);
    }
    EXPECT_GE(first_lo, 365);
    EXPECT_LE(first_hi, 365 + c.spread - 1);  // 1459 for 1955, 1824 for 1956
    EXPECT_GT(first_hi - first_lo, c.spread * 9 / 10);
  }
  auto late = with_wife(3001);
  // A marker value shows that NextBirth is left alone for a year out of range; the limit 35 and
  // the spread 730 are then fixed and use no draw.
  late->gen.NextBirth = 12345;
  Rng replay = late->rng;
  EXPECT_EQ(get_syussann_genkai(*late, 1, 0), 35);
  EXPECT_EQ(late->gen.BirthSpread, 730);
  EXPECT_EQ(late->gen.NextBirth, 12345);
  EXPECT_EQ(late->rng.R(1 << 30), replay.R(1 << 30));
}

TEST(MakeSniti, ADayOfTheYear) {
  auto s = make_store(100, 10);
  start_run(*s, 5);
  for (int32_t year : {2000, 1999, 999, 1}) {
    bool last_day = false, first_day = false;
    // With 6000 draws over 365 days, the chance of missing one particular day is below one in a
    // million.
    for (int k = 0; k < 6000; ++k) {
      const Ymd d = decode_date(make_sniti(*s, year));
      ASSERT_EQ(d.year, year);
      if (d.month == 1 && d.day == 1) first_day = true;
      if (d.month == 12 && d.day == 31) last_day = true;
    }
    EXPECT_TRUE(first_day) << year;
    // R(365) ends on 30 December in a leap year.
    EXPECT_EQ(last_day, !is_leap_year(year)) << year;
  }
}

TEST(CalendarYear, SameAsTheCalendar) {
  // Every day from before the table to after it, with times of day, and far-off dates.
  for (TDateTime t = encode_date(-3, 1, 1); t <= encode_date(3300, 1, 1); t += 1) {
    // The fraction 0.999 on 31 December must not round up into the next year.
    for (double f : {0.0, 0.25, 0.999}) ASSERT_EQ(calendar_year(t + f), year_of(t + f)) << t + f;
  }
  for (TDateTime t : {-1e9, -0.5, -1.5, 0.0, 1e9, encode_date(1'000'000'000, 12, 31)}) EXPECT_EQ(calendar_year(t), year_of(t)) << t;
}
