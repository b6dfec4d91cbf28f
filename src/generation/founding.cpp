#include "generation/founding.h"

#include <algorithm>

#include "generation/capacity.h"
#include "generation/given_names.h"
#include "generation/house_line.h"
#include "generation/life_dates.h"
#include "generation/spouses.h"
#include "generation/texts.h"
#include "platform/parallel.h"

namespace duz {
namespace {

// v (0 … 9999) written with `digits` digits, zeros in front.
void zero_padded(TextBuilder& t, int32_t v, int digits) {
  char buf[4];
  for (int k = digits - 1; k >= 0; --k, v /= 10) buf[k] = static_cast<char>('0' + v % 10);
  t << std::string_view(buf, static_cast<std::size_t>(digits));
}


// Houses 1 … i − 1 of district d. The tally follows the houses as the run makes them, each house's
// district being fixed by its own make_juusyo before the next house is made.
int32_t houses_of_district_before(Store& s, int32_t i, int32_t d) {
  DistrictTally& t = s.gen.Districts;
  if (t.upto > i - 1) t = DistrictTally{};
  for (int32_t j = t.upto + 1; j <= i - 1; ++j) {
    const int32_t dj = s.Houses[static_cast<std::size_t>(j)].district;
    if (dj >= 0 && dj < static_cast<int32_t>(t.houses.size())) ++t.houses[static_cast<std::size_t>(dj)];
  }
  t.upto = std::max(t.upto, i - 1);
  return d >= 0 && d < static_cast<int32_t>(t.houses.size()) ? t.houses[static_cast<std::size_t>(d)] : 0;
}

// Everything the previous run wrote that the new run would otherwise inherit: the records it
// used (including the slots written just past them), the houses' name holders and block lists,
// the per-couple generation state and the caches. A run then depends only on the dictionaries,
// the settings, the seed and Today.
void clear_previous_run(Store& s) {
  // Millions of records after a full sample: cleared in slices at once.
  const auto persons = static_cast<std::size_t>(std::min(s.PersonCount + 1, s.person_capacity()));
  run_ranges(persons, slice_count(persons, 1 << 16, hardware_threads()),
             [&s](std::size_t, std::size_t begin, std::size_t end) {
               for (std::size_t i = begin; i < end; ++i) s.Persons[static_cast<int32_t>(i + 1)] = TDateRec2{};
             });
  const int32_t houses = std::min(s.HouseCount + 1, s.house_capacity());
  for (int32_t h = 1; h <= houses; ++h) {
    TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    house.name_holder = 0;
    house.block_starts.clear();
    house.block_ends.clear();
  }
  GenState& g = s.gen;
  g.ChildCount = 0;
  g.BirthLimit = 0;
  g.HusbandLimit = 0;
  g.NextBirth = 0;
  g.BirthSpread = 0;
  g.CurMaleName.clear();
  g.CurFemaleName.clear();
  g.Names = NameCache{};
  g.Districts = DistrictTally{};
}

}  // namespace

void make_shoki(Store& s, BoxTexts& boxes, Clock& clock) {
  const uint64_t seed = clock.seed();
  s.rng.seed_with(seed);
  s.gen.Seed = seed;
  clear_previous_run(s);
  s.reset_for_run();
  read_settings(boxes, s.settings, s.dict.SurnameAvailable, year_of(s.Today));
}

void make_juusyo(Store& s, int32_t i) {
  TDateRec& house = s.Houses[static_cast<std::size_t>(i)];
  const Dictionaries& dict = s.dict;

  const int32_t a = s.R(1000), b = s.R(10000);
  TextBuilder postal;
  zero_padded(postal, a, 3);
  postal << std::string_view("-");
  zero_padded(postal, b, 4);
  house.postal_code = postal.view();

  // Prefecture lines 1 … 10 are district 1, 11 … 20 district 2, and so on; the 47 lines the table
  // holds give 1 … 5. A larger table would give lines above 50 to district 5 as well.
  const int32_t r = s.R(dict.DictCount[dict_file::kPrefectures]) + 1;
  house.district = r <= 50 ? (r - 1) / 10 + 1 : 5;

  TextBuilder category;
  category << house.district << std::string_view("-") << houses_of_district_before(s, i, house.district) + 1;
  house.category = category.view();

  const int32_t towns = dict.DictCount[dict_file::kTowns];
  const int32_t c = s.R(towns) + 1, d = s.R(towns) + 1, e = s.R(10) + 1;
  auto town = [&](int32_t k) { return dict.TownNames[static_cast<std::size_t>(k - 1)].view(); };
  TextBuilder t1, t2;
  if (e <= 4) {
    t1 << town(c) << words::kTownAza;
    t2 << cut_view(t1.view(), 15) << town(d);
    t1.clear();
    t1 << cut_view(t2.view(), 25);
  } else {
    t1 << town(c) << words::kTown;
    t2 << cut_view(t1.view(), 12) << town(d);
    t1.clear();
    t1 << cut_view(t2.view(), 22) << e - 4 << words::kChoume;
  }
  house.address2 = cut_view(t1.view(), 30);

  const int32_t f = s.R(100) + 1, g = s.R(100) + 1;
  t2.clear();
  t2 << house.address2.view() << std::string_view(" ");
  t1.clear();
  t1 << cut_view(t2.view(), 31) << f << words::kBanchi << g;
  house.address2 = cut_view(t1.view(), 30);

  const int32_t x = s.R(1000), y = s.R(1000), z = s.R(10000);
  TextBuilder phone;
  zero_padded(phone, x, 3);
  phone << std::string_view("-");
  zero_padded(phone, y, 3);
  phone << std::string_view("-");
  zero_padded(phone, z, 4);
  house.phone = phone.view();
}

int32_t make_iegara(Store& s, int32_t intellect, int32_t wealth, int32_t strength) {
  int32_t r;
  if (intellect <= 80) {
    r = 1 + s.R(5);
    if (wealth > 120) r = 4;
  } else {
    r = 6 + s.R(5);
    if (wealth > 120) r = 10;
    if (strength > 120) r = 7;
    if (strength < 40) r = 9;
  }
  return r;
}

bool make_founding_house(Store& s, RunHost& host, int32_t i) {
  if (i > s.house_capacity()) {
    table_full(s, host);
    return false;
  }
  TDateRec& house = s.Houses[static_cast<std::size_t>(i)];
  house.surname = s.dict.Surnames[static_cast<std::size_t>(s.R(s.settings.SurnameLimit - 1))].view();
  make_juusyo(s, i);
  house.remark = words::kMainHouseRemark;
  house.main_house = 0;
  house.intellect = 20 + s.R(120);
  house.wealth = 20 + s.R(120);
  house.strength = 20 + s.R(120);
  house.occupation = make_iegara(s, house.intellect, house.wealth, house.strength);
  house.block_starts = {s.PersonCount};

  const int64_t y = static_cast<int64_t>(s.settings.StartYear) + s.R(100) + 1;
  make_oya(s, i, y, Sex::male, words::kFounder, words::kAncestor);
  if (!commit_person(s, host)) return false;
  make_oya(s, i, y + s.R(18) - 2, Sex::female, words::kFounderWife, words::kAncestor);
  if (!commit_person(s, host)) {
    s.HouseCount = i;
    return false;
  }
  make_kodomo(s, host, i);
  s.HouseCount = s.HouseCount + 1;
  return true;
}

bool founding_stage(Store& s, RunHost& host) {
  for (int32_t i = 1; i <= s.settings.FounderHouseCount; ++i) {
    if (!make_founding_house(s, host, i)) return false;
  }
  return true;
}

}  // namespace duz
