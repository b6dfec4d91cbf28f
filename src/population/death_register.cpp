#include "population/death_register.h"

#include <algorithm>
#include <array>

#include "platform/sjis.h"
#include "population/era.h"
#include "population/same_person.h"
#include "population/store.h"

namespace duz {
namespace {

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

void sort_keys(std::vector<Key>& keys, RegisterOrder order) {
  if (order == RegisterOrder::by_death) {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  } else {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.house != b.house) return a.house < b.house;
      return a.death != b.death ? a.death < b.death : a.person < b.person;
    });
  }
}

Key key_of(const Store& s, int32_t p) {
  const TDateRec2& r = s.Persons[p];
  return {r.death, r.house, p};
}

}  // namespace

const TDateRec* house_of(const Store& s, int32_t h) {
  return h >= 1 && h <= s.HouseCount ? &s.Houses[static_cast<std::size_t>(h)] : nullptr;
}

std::vector<int32_t> death_register(const Store& s, RegisterOrder order) {
  const std::vector<int32_t> same = same_person_as(s);
  const std::vector<int32_t> life = life_records(s, same);
  std::vector<Key> keys;
  for (int32_t p = 1; p < s.PersonCount; ++p) {
    if (same[static_cast<std::size_t>(p)] != p) continue;
    const int32_t l = life[static_cast<std::size_t>(p)];
    if (l != 0 && s.Persons[l].death <= s.Today) keys.push_back(key_of(s, l));
  }
  sort_keys(keys, order);
  std::vector<int32_t> persons(keys.size());
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
  return persons;
}

void sort_register(const Store& s, std::vector<int32_t>& persons, RegisterOrder order) {
  std::vector<Key> keys(persons.size());
  std::transform(persons.begin(), persons.end(), keys.begin(), [&](int32_t p) { return key_of(s, p); });
  sort_keys(keys, order);
  std::transform(keys.begin(), keys.end(), persons.begin(), [](const Key& k) { return k.person; });
}

std::string house_label(const Store& s, int32_t h) {
  static const std::string ie = sj("家");
  const TDateRec* house = house_of(s, h);
  if (house == nullptr) return {};
  std::string t(house->surname.view());
  if (house->name_holder >= 1 && house->name_holder < s.PersonCount) t += s.Persons[house->name_holder].name.view();
  return t += ie;
}

std::span<const MemorialKind> memorial_kinds() { return kMemorials; }

std::vector<Memorial> memorials_of_year(const Store& s, std::span<const int32_t> persons, int32_t y) {
  std::vector<Memorial> out;
  for (const int32_t p : persons) {
    const Ymd d = decode_date(s.Persons[p].death);
    for (std::size_t k = 0; k < std::size(kMemorials); ++k) {
      if (d.year + kMemorials[k].years_after != y) continue;
      const TDateTime date = encode_date(y, d.month, std::min(d.day, days_in_month(y, d.month)));
      out.push_back({date, p, static_cast<int32_t>(k)});
    }
  }
  std::sort(out.begin(), out.end(), [](const Memorial& a, const Memorial& b) {
    return a.date != b.date ? a.date < b.date : a.person < b.person;
  });
  return out;
}

}  // namespace duz
