/*
 * Turns Gregorian years and dates into Japanese era years and dates, using the era table that the
 * dictionaries hold.
 */
#include "population/era.h"

#include <algorithm>
#include <charconv>

#include "platform/sjis.h"

namespace duz {

// Searching from the top finds the latest era when entries are in ascending order. With a first
// year of 2019, 2021 gives 2021 - 2019 + 1 = 3.
EraYear era_of_year(const Dictionaries& dict, int32_t y) {
  const int32_t top = std::min<int32_t>(kEraSearched, kEraSlots);
  for (int32_t k = top; k >= 1; --k) {
    const auto slot = static_cast<std::size_t>(k);
    if (dict.EraStartYears[slot] <= y) return {dict.EraNames[slot], y - dict.EraStartYears[slot] + 1, true};
  }
  return {{}, y + 1, false};
}

void wareki_date(const Dictionaries& dict, TDateTime t, std::string& out) {
  static const std::string unknown = sj("不明"), nen = sj("年"), gatsu = sj("月"), nichi = sj("日");
  const Ymd d = decode_date(t);
  const EraYear e = era_of_year(dict, d.year);
  if (!e.found) {
    out = unknown;
    return;
  }
  const auto number = [&out](int32_t v) {
    // Enough for any int32_t, which needs at most 11 characters with its sign.
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  out.assign(e.name);
  number(e.year);
  out += nen;
  number(d.month);
  out += gatsu;
  number(d.day);
  out += nichi;
}

std::string wareki_date(const Dictionaries& dict, TDateTime t) {
  std::string s;
  wareki_date(dict, t, s);
  return s;
}

}  // namespace duz
