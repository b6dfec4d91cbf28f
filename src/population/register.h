// The death register (過去帳) of a sample and the memorial services (年忌法要) of a year, with
// their CSV files. Both read the records only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "population/csv.h"
#include "population/store.h"

namespace duz {

// 死亡順: by death date, then person index. 檀家分け: by house, then death date, then person.
enum class RegisterOrder : std::uint8_t { by_death, by_house };

// Person p is entered in the register: dead on or before Today, and the one record kept of each
// real person. Left out are repeat records ("々"); an heir's record in the parents' block ("跡取り",
// the same person heads the next block); a natal record matched to an incoming spouse (went_to
// set, the spouse's record stands for the person); a branch founder's record in the main house
// (its house moved to the branch, where the founder's own record is the first generation); and a
// divorced spouse ("離別"), whose death field holds the day of the divorce.
bool in_register(const Store& s, int32_t p);

// The persons of the register in the given order.
std::vector<int32_t> death_register(const Store& s, RegisterOrder order);

// Puts register persons into the given order.
void sort_register(const Store& s, std::vector<int32_t>& persons, RegisterOrder order);

// The house label: the surname, the given name of the house's name holder, then "家" (Shift-JIS).
std::string house_label(const Store& s, int32_t h);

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
std::vector<Memorial> memorials_of_year(const Store& s, std::span<const int32_t> persons, int32_t y);

// The register as CSV, persons in the order given: UTF-8 with a byte-order mark, columns house,
// house_label, person, name, sex, kaimyou, death, death_wareki, death_age, relation, remark.
WriteResult write_register_csv(const Store& s, std::span<const int32_t> persons, const std::filesystem::path& file);

// The memorial services as CSV, in the same manner: columns date, memorial, house, house_label,
// address, phone, person, name, kaimyou, death. The address is address1 (Shift-JIS, the first
// address line every house shares) followed by the house's own second line.
WriteResult write_memorial_csv(const Store& s, std::span<const Memorial> memorials, std::string_view address1,
                               const std::filesystem::path& file);

}  // namespace duz
