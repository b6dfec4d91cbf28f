/*
 * Turns calendar dates into floating-point day counts and back, and does the date arithmetic,
 * formatting and parsing on top of that. Two integer routines count days from 1970-01-01, and
 * kEpochShift moves their result to the 1899-12-30 origin. The year and month steps decode a day
 * count, change the calendar fields and encode them again, so their results are whole days.
 */
#include "platform/tdatetime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace duz {
namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kEpochShift = -25569;

// Howard Hinnant's civil-date algorithms, valid for every year.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: year -1 falls in era -1 with
  // yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // 1 March gives day 0 and 29 February gives 337 + 28 = 365.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Ymd civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives (146096
  // - 100 + 4 - 1) / 365 = 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int32_t>(y + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

}  // namespace

bool is_leap_year(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table directly.
int32_t days_in_month(int32_t y, int32_t m) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

TDateTime encode_date(int32_t y, int32_t m, int32_t d) {
  return static_cast<TDateTime>(days_from_civil(y, m, d) - kEpochShift);
}

// A negative count with a fraction moves towards the origin: -1.25 decodes as day -1, 1899-12-29.
Ymd decode_date(TDateTime t) {
  // The whole-day part, truncated towards zero as the record format defines it.
  return civil_from_days(static_cast<int64_t>(std::trunc(t)) + kEpochShift);
}

int32_t year_of(TDateTime t) { return decode_date(t).year; }

TDateTime one_year_later(TDateTime t) {
  Ymd d = decode_date(t);
  const int32_t y = d.year + 1;
  // Without this, encode_date() would count 29 February of a common year on to 1 March.
  if (d.month == 2 && d.day == 29 && !is_leap_year(y)) d.day = 28;
  return encode_date(y, d.month, d.day);
}

TDateTime months_later(TDateTime t, int32_t k) {
  const Ymd d = decode_date(t);
  // Months are numbered in one sequence from year 0. January 2024 with k = -1 gives 24287, which
  // splits into year 2023 and month 12.
  const int64_t total = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + k;
  // Rounds down for negative totals as well, which keeps m within 1 to 12.
  const int64_t y = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const int32_t m = static_cast<int32_t>(total - y * 12) + 1;
  const int32_t yy = static_cast<int32_t>(y);
  const int32_t day = d.day < days_in_month(yy, m) ? d.day : days_in_month(yy, m);
  return encode_date(yy, m, day);
}

// Halves round away from zero, so from noon on a positive count gives the next day.
TDateTime round_to_day(TDateTime now) { return std::round(now); }

std::string short_date(TDateTime t) {
  const Ymd d = decode_date(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
  return buf;
}

std::string iso_date(TDateTime t) {
  const Ymd d = decode_date(t);
  // Written digit by digit: database and file writers call this for millions of dates.
  if (d.year >= 0 && d.year <= 9999) {
    const char digits[10] = {static_cast<char>('0' + d.year / 1000), static_cast<char>('0' + d.year / 100 % 10),
                             static_cast<char>('0' + d.year / 10 % 10), static_cast<char>('0' + d.year % 10), '-',
                             static_cast<char>('0' + d.month / 10), static_cast<char>('0' + d.month % 10), '-',
                             static_cast<char>('0' + d.day / 10), static_cast<char>('0' + d.day % 10)};
    return std::string(digits, sizeof digits);
  }
  // Other years do not keep the ten-character form: 10000 takes five digits, and parse_iso_date()
  // does not read such a text back.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::optional<TDateTime> parse_iso_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto num = [&](std::size_t pos, std::size_t len) -> std::optional<int32_t> {
    int32_t v = 0;
    const char* b = s.data() + pos;
    auto [p, ec] = std::from_chars(b, b + len, v);
    // The number must fill its whole width, so a month written as 1x is refused.
    if (ec != std::errc() || p != b + len) return std::nullopt;
    return v;
  };
  auto y = num(0, 4), m = num(5, 2), d = num(8, 2);
  // The month's range is tested before days_in_month() uses it as an index.
  if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m)) return std::nullopt;
  return encode_date(*y, *m, *d);
}

}  // namespace duz
