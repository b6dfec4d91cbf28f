// Dates as floating-point day counts since 30 December 1899 (the fraction is the time of day),
// with the calendar operations the simulation and the views use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duz {

using TDateTime = double;

struct Ymd {
  int32_t year;
  int32_t month;  // 1 … 12
  int32_t day;    // 1 … 31
};

bool is_leap_year(int32_t y);
int32_t days_in_month(int32_t y, int32_t m);

// The day count of a calendar date (proleptic Gregorian, any year).
TDateTime encode_date(int32_t y, int32_t m, int32_t d);
// The calendar date of a day count; the time of day is dropped.
Ymd decode_date(TDateTime t);
int32_t year_of(TDateTime t);

// The same calendar day one year on; 29 February becomes 28 February.
TDateTime one_year_later(TDateTime t);
// The same day k months on (k may be negative), the day clamped to the target month's length.
TDateTime months_later(TDateTime t, int32_t k);

// The present as the system fixes it: the day count rounded to the nearest whole day.
TDateTime round_to_day(TDateTime now);

// Short date format of the views: yyyy/MM/dd.
std::string short_date(TDateTime t);
// YYYY-MM-DD, as files and options write dates.
std::string iso_date(TDateTime t);
// Parses YYYY-MM-DD (a valid calendar date); nothing otherwise.
std::optional<TDateTime> parse_iso_date(std::string_view s);


}  // namespace duz
