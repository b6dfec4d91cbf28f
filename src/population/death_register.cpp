/*
 * Builds the list of the dead in a sample, puts such lists in order, labels houses and finds the
 * memorial services that fall in a given year. The register and the services are gathered alike:
 * the input is cut into ranges handled in parallel, their lists are joined, and one sort orders
 * the result. Persons are sorted through small keys copied from their records, and just the person
 * indices come back out. The sample itself is read and never changed.
 */
#include "population/death_register.h"

#include <algorithm>
#include <array>

#include "platform/parallel.h"
#include "platform/parallel_sort.h"
#include "platform/sjis.h"
#include "population/era.h"
#include "population/same_person.h"
#include "population/sample.h"

namespace duz {
namespace {

// The position of an entry is what Memorial::kind stores, so reordering the table changes what a
// kind means. From the second entry on the name counts the death as the first, so 三回忌 comes 2
// years after it and 五十回忌 49.
constexpr MemorialKind kMemorials[] = {
    {1, "一周忌"},     {2, "三回忌"},     {6, "七回忌"},     {12, "十三回忌"}, {16, "十七回忌"},
    {22, "二十三回忌"}, {26, "二十七回忌"}, {32, "三十三回忌"}, {49, "五十回忌"},
};

// What an order compares, gathered once so that sorting millions of persons reads no records.
struct Key {
  TDateTime death;
  int32_t house;
  int32_t person;
};

// Each order ends with the person, so that no two keys are equivalent.
void sort_keys(std::vector<Key>& keys, RegisterOrder order) {
  if (order == RegisterOrder::by_death) {
    parallel_sort(keys, [](const Key& a, const Key& b) {
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  } else {
    parallel_sort(keys, [](const Key& a, const Key& b) {
      if (a.house != b.house) return a.house < b.house;
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  }
}

Key key_of(const Sample& s, int32_t p) {
  const TDateRec2& r = s.Persons[p];
  return {r.death, r.house, p};
}

}  // namespace

// Houses count from 1, so HouseCount itself is still a valid number.
const TDateRec* house_of(const Sample& s, int32_t h) {
  return h >= 1 && h <= s.HouseCount ? &s.Houses[static_cast<std::size_t>(h)] : nullptr;
}

std::vector<int32_t> death_register(const Sample& s, RegisterOrder order) {
  const std::vector<int32_t> same = same_person_as(s);
  const std::vector<int32_t> life = life_records(s, same);
  // Runs of persons at once, each into a list of its own, joined in person order.
  const auto persons_in_use = static_cast<std::size_t>(std::max(s.PersonCount - 1, 0));
  std::vector<std::vector<Key>> parts(slice_count(persons_in_use, 65'536, hardware_threads()));
  run_ranges(persons_in_use, parts.size(), [&](std::size_t k, std::size_t first, std::size_t last) {
    // The ranges count from 0 but persons from 1: the range 0 up to but not including 100 covers
    // persons 1 to 100.
    for (auto p = static_cast<int32_t>(first) + 1; p <= static_cast<int32_t>(last); ++p) {
      // A person can have several records; going on only from the one that maps to itself enters
      // the person once.
      if (same[static_cast<std::size_t>(p)] != p) continue;
      const int32_t l = life[static_cast<std::size_t>(p)];
      // The key is made from l, not p, so the index returned may differ from the one tested. An l
      // of 0 enters no one, and a death date after Today means the person is still living.
      if (l != 0 && s.Persons[l].death <= s.Today) parts[k].push_back(key_of(s, l));
    }
  });
  std::vector<Key> keys = joined(parts);
  sort_keys(keys, order);
  std::vector<int32_t> persons(keys.size());
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
  return persons;
}

void sort_register(const Sample& s, std::vector<int32_t>& persons, RegisterOrder order) {
  std::vector<Key> keys(persons.size());
  std::transform(persons.begin(), persons.end(), keys.begin(), [&](int32_t p) { return key_of(s, p); });
  sort_keys(keys, order);
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
}

// Clearing out instead of building a new string lets a caller reuse its storage over many labels.
// An unknown house leaves it empty.
void house_label(const Sample& s, int32_t h, std::string& out) {
  static const std::string ie = sj("家");
  out.clear();
  const TDateRec* house = house_of(s, h);
  if (house == nullptr) return;
  out += house->surname.view();
  // Without a valid name holder the label is just the surname and 家.
  if (house->name_holder >= 1 && house->name_holder < s.PersonCount) out += s.Persons[house->name_holder].name.view();
  out += ie;
}

std::string house_label(const Sample& s, int32_t h) {
  std::string t;
  house_label(s, h, t);
  return t;
}

std::span<const MemorialKind> memorial_kinds() { return kMemorials; }

std::vector<Memorial> memorials_of_year(const Sample& s, std::span<const int32_t> persons, int32_t y) {
  std::vector<std::vector<Memorial>> parts(slice_count(persons.size(), 65'536, hardware_threads()));
  run_ranges(persons.size(), parts.size(), [&](std::size_t part, std::size_t first, std::size_t last) {
    for (const int32_t p : persons.subspan(first, last - first)) {
      const Ymd d = decode_date(s.Persons[p].death);
      for (std::size_t k = 0; k < std::size(kMemorials); ++k) {
        if (d.year + kMemorials[k].years_after != y) continue;
        // The day is cut to the month's length so that the date exists: for a death on 29 February
        // 2020, the service of 2021 gets min(29, 28) = 28.
        const TDateTime date = encode_date(y, d.month, std::min(d.day, days_in_month(y, d.month)));
        parts[part].push_back({date, p, static_cast<int32_t>(k)});
      }
    }
  });
  std::vector<Memorial> out = joined(parts);
  // A person has one service in a year at the most, so no two are equivalent.
  parallel_sort(out, [](const Memorial& a, const Memorial& b) {
    return a.date != b.date ? a.date < b.date : a.person < b.person;
  });
  return out;
}

}  // namespace duz
