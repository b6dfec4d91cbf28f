/*
 * Fills the next free person record for someone with no parents in the data. The birth is set
 * first because the name lookup takes it, and the death year is the birth year plus the drawn
 * lifespan.
 */
#include "generation/spouses.h"

#include "generation/given_names.h"
#include "generation/life_dates.h"
#include "generation/texts.h"
#include "population/store.h"

namespace duz {

void make_oya(Store& s, int32_t house, int64_t year, Sex sex, std::string_view relation, std::string_view remark) {
  const int32_t index = s.PersonCount;
  TDateRec2& p = s.Persons[index];
  p.birth = encode_date(clamp_year(year), 1, 1) + s.R(365);
  p.name = get_nama(s, house, sex, p.birth).view();
  p.sex = sex;
  if (sex == Sex::male) {
    s.gen.CurMaleName = p.name;
    make_ie_name(s, house, index);
  } else {
    s.gen.CurFemaleName = p.name;
  }
  p.house = house;
  p.relation = relation;
  p.remark = remark;
  p.away = 0;
  p.death_age = 20 + s.R(60);
  p.death = make_sniti(s, static_cast<int64_t>(calendar_year(p.birth)) + p.death_age);
  const TDateRec& h = s.Houses[static_cast<std::size_t>(house)];
  TextBuilder seed;
  // Addition binds tighter than <<, so the three house figures enter as one sum: 3, 4 and 5 append
  // 12, not 345.
  seed << (sex == Sex::male ? words::kFatherSeed : words::kMotherSeed) << sex_text(sex) << p.death_age
       << static_cast<int64_t>(h.intellect) + h.wealth + h.strength;
  p.kaimyou = seed.view();
  p.home_house = house;
}

}  // namespace duz
