// The death register (過去帳) of a sample and the memorial services (年忌法要) of a year; they read
// the records only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tdatetime.h"
#include "population/records.h"
#include "population/sample.h"

namespace duz {

// 死亡順: by death date, then person index. 檀家分け: by house, then death date, then person.
enum class RegisterOrder : std::uint8_t { by_death, by_house };

// The register: each real person (same_person_as) who died on or before Today, entered once by the
// record that stands for the person (life_records), in the given order. So an heir is entered by
// the record heading the next block, a spouse linked to a natal record by the spouse's record, a
// branch founder by his record in the new house, and a person who remarried by the record before
// the repeat ("々"); a divorced partner's record ("離別") holds the divorce, not a death, and enters
// no one.
std::vector<int32_t> death_register(const Sample& s, RegisterOrder order);

// Puts register persons into the given order.
void sort_register(const Sample& s, std::vector<int32_t>& persons, RegisterOrder order);

// House h's record, or none when h is not a house of the sample.
const TDateRec* house_of(const Sample& s, int32_t h);

// The house label: the surname, the given name of the house's name holder, then "家" (Shift-JIS).
std::string house_label(const Sample& s, int32_t h);
// The same into out, for writers of millions of labels.
void house_label(const Sample& s, int32_t h, std::string& out);

struct MemorialKind {
  int32_t years_after;    // the year of the service is the year of death plus this
  std::string_view name;  // UTF-8, for example 三回忌
};
// 一周忌, 三回忌, 七回忌, 十三回忌, 十七回忌, 二十三回忌, 二十七回忌, 三十三回忌, 五十回忌.
std::span<const MemorialKind> memorial_kinds();

struct Memorial {
  TDateTime date;  // the death's month and day in the year of the service
  int32_t person;
  int32_t kind;  // index into memorial_kinds()
};

// The memorial services in year y of the register persons given (in any order), by date, then
// person. 29 February falls on 28 February in a common year.
std::vector<Memorial> memorials_of_year(const Sample& s, std::span<const int32_t> persons, int32_t y);

}  // namespace duz
