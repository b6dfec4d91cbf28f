/*
 * Turns a wife's year of birth into the dates and limits of her marriage. era_of picks the band,
 * and the band sets the ranges for the number of children, the wedding day, the last child-bearing
 * age and the spacing of births. get_syussann_genkai also leaves NextBirth and BirthSpread in
 * s.gen, from where make_sisonn schedules the children. All years come from calendar_year, which
 * looks them up in a table built once.
 */
#include "generation/life_dates.h"
#include "population/store.h"

#include <array>
#include <cmath>

namespace duz {
namespace {

// Day counts of 1 January of the years kFirst … kLast + 1.
class YearStarts {
 public:
  static constexpr int32_t kFirst = 1;
  static constexpr int32_t kLast = 3200;
  YearStarts() {
    for (int32_t i = 0; i < kYears + 1; ++i) jan1_[static_cast<std::size_t>(i)] = encode_date(kFirst + i, 1, 1);
  }
  int32_t year(TDateTime t) const {
    const double d = std::trunc(t);  // the whole-day part, as the calendar reads a date
    // Dates outside the table, and a value that is not a number, fail this test and go to year_of.
    if (!(d >= jan1_[0] && d < jan1_[kYears])) return year_of(t);
    // The estimate can be one year off: 1 January of year 2 lies 365 days in, which gives 0.999
    // and so index 0, and the second loop lifts it to 1.
    int32_t i = static_cast<int32_t>((d - jan1_[0]) * (1 / 365.2425));  // an estimate, put right below
    if (i >= kYears) i = kYears - 1;
    while (jan1_[static_cast<std::size_t>(i)] > d) --i;
    while (jan1_[static_cast<std::size_t>(i + 1)] <= d) ++i;
    return kFirst + i;
  }

 private:
  static constexpr int32_t kYears = kLast - kFirst + 1;
  std::array<TDateTime, kYears + 1> jan1_{};
};

const YearStarts kYearStarts;

}  // namespace

int32_t calendar_year(TDateTime t) { return kYearStarts.year(t); }

Era era_of(int32_t y, int32_t modern_end) {
  if (y < 1883) return Era::old;
  if (y < 1956) return Era::middle;
  if (y < modern_end) return Era::modern;
  return Era::out_of_range;
}

int32_t clamp_year(int64_t y) {
  if (y > kYearLimit) return static_cast<int32_t>(kYearLimit);
  if (y < -kYearLimit) return static_cast<int32_t>(-kYearLimit);
  return static_cast<int32_t>(y);
}

namespace {

// An entry of the table picked uniformly; an empty table contributes 0.
int32_t pick(Store& s, const ChildTable& t) {
  // The draw comes before the test for an empty table, so R is called once in either case.
  const int32_t k = s.R(t.count);
  return t.count > 0 ? t.v[static_cast<std::size_t>(k)] : 0;
}

}  // namespace

int32_t get_ko_no_kazu(Store& s, int32_t wife) {
  if (s.R(100) >= s.settings.ChildBlessPct) return 0;
  switch (era_of(calendar_year(s.Persons[wife].birth), kChildCountModernEraEnd)) {
    case Era::old: return pick(s, s.settings.ChildTableOld);
    case Era::middle: {
      const int32_t a = pick(s, s.settings.ChildTableOld);
      const int32_t b = pick(s, s.settings.ChildTableNew);
      // The mean is rounded down: draws of 3 and 6 give 4 children.
      return (a + b) / 2;
    }
    case Era::modern: return pick(s, s.settings.ChildTableNew);
    case Era::out_of_range: break;
  }
  return 0;
}

TDateTime get_kekkonn(Store& s, int32_t wife) {
  const TDateTime b = s.Persons[wife].birth;
  switch (era_of(calendar_year(b))) {
    // In years of 365 days the bride is 15 to just under 21 here, 18 to 29 in the middle era and
    // 22 to 36 in the modern one.
    case Era::old: return b + 5475 + s.R(2190);
    case Era::middle: return b + 6570 + s.R(4015);
    case Era::modern: return b + 8030 + s.R(5110);
    case Era::out_of_range: break;
  }
  return 0;
}

int32_t get_syussann_genkai(Store& s, int32_t wife, TDateTime married) {
  GenState& g = s.gen;
  int32_t limit;
  switch (era_of(calendar_year(s.Persons[wife].birth))) {
    case Era::old:
      // The limit is drawn before the first birth, and swapping the two would change every later
      // result. It comes to 31 … 35 here, then 36 … 40 and 41 … 45.
      limit = 31 + s.R(5);
      g.BirthSpread = 730;
      g.NextBirth = married + 365 + s.R(730);
      return limit;
    case Era::middle:
      limit = 36 + s.R(5);
      g.BirthSpread = 1095;
      g.NextBirth = married + 365 + s.R(1095);
      return limit;
    case Era::modern:
      limit = 41 + s.R(5);
      g.BirthSpread = 1460;
      g.NextBirth = married + 365 + s.R(1460);
      return limit;
    case Era::out_of_range: break;
  }
  g.BirthSpread = 730;
  return 35;
}

// The offset is at most 364 days, so the date never leaves the year.
TDateTime make_sniti(Store& s, int64_t year) { return encode_date(clamp_year(year), 1, 1) + s.R(365); }

}  // namespace duz
