// Japanese era dates (和暦) from the era table of the dictionaries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tdatetime.h"
#include "population/dictionaries.h"

namespace duz {

// Only the first 68 entries of the era table are searched, whatever the file holds beyond them:
// the shipped table ends at entry 68 and every reader of era dates agrees on this range.
inline constexpr int32_t kEraSearched = 68;

struct EraYear {
  std::string_view name;  // Shift-JIS, into the dictionaries; empty for an entry the file left empty
  int32_t year = 0;       // 1 for the era's first year
  bool found = false;     // false: no searched entry begins at or before the year
};

// The era of Gregorian year y: the entries 68 down to 1 are searched for the first whose first year
// is at most y. Without one, `found` is false and the year is counted from a first year of 0.
EraYear era_of_year(const Dictionaries& dict, int32_t y);

// A date as era name, era year, month and day in decimal, for example 令和3年4月5日 (Shift-JIS);
// "不明" when the year lies before every searched era.
std::string wareki_date(const Dictionaries& dict, TDateTime t);
// The same into out, for writers of millions of dates.
void wareki_date(const Dictionaries& dict, TDateTime t, std::string& out);

}  // namespace duz
