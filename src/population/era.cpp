#include "population/era.h"

#include <algorithm>

#include "platform/sjis.h"

namespace duz {

EraYear era_of_year(const Dictionaries& dict, int32_t y) {
  const int32_t top = std::min<int32_t>(kEraSearched, kEraSlots);
  for (int32_t k = top; k >= 1; --k) {
    const auto slot = static_cast<std::size_t>(k);
    if (dict.EraStartYears[slot] <= y) return {dict.EraNames[slot], y - dict.EraStartYears[slot] + 1, true};
  }
  return {{}, y + 1, false};
}

std::string wareki_date(const Dictionaries& dict, TDateTime t) {
  static const std::string unknown = sj("不明"), nen = sj("年"), gatsu = sj("月"), nichi = sj("日");
  const Ymd d = decode_date(t);
  const EraYear e = era_of_year(dict, d.year);
  if (!e.found) return unknown;
  std::string s(e.name);
  s += std::to_string(e.year);
  s += nen;
  s += std::to_string(d.month);
  s += gatsu;
  s += std::to_string(d.day);
  s += nichi;
  return s;
}

}  // namespace duz
