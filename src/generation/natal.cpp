#include "generation/natal.h"
#include "population/same_person.h"
#include "population/store.h"

#include <algorithm>
#include <cmath>

namespace duz {
namespace {

const std::string kHouseNo = sj("家の");
const std::string kCameAsBride = sj("で嫁に来た");
const std::string kCameAsSon = sj("で養子に入る");
const std::string kBecameWife = sj("となる");
const std::string kBecameHusband = sj("になる");

bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Position of the first character "の" in a Shift-JIS text, walking character by character so that
// the trail byte of one character and the next byte are never taken for it.
std::size_t find_no(std::string_view s) {
  const auto b0 = static_cast<char>(words::kNo[0]), b1 = static_cast<char>(words::kNo[1]);
  for (std::size_t i = 0; i + 1 < s.size();) {
    if (s[i] == b0 && s[i + 1] == b1) return i;
    i += is_lead_byte(static_cast<unsigned char>(s[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

// A text that names the person by the old given name before its first "の" takes the new one:
// new + "_" + the rest from "の" on + "_" (a child's 太郎の長男 becomes 一郎_の長男_), cut to the field.
template <std::size_t N>
void rename_in(SjisText<N>& text, std::string_view old_name, std::string_view new_name) {
  const std::string_view s = text.view();
  if (s.size() <= old_name.size() || (!old_name.empty() && s[0] != old_name[0])) return;
  if (s.compare(0, old_name.size(), old_name) != 0 || find_no(s) != old_name.size()) return;
  TextBuilder t;
  t << new_name << "_" << s.substr(old_name.size()) << "_";
  text = t.view();
}

// house(x): "(" + x + ")" + the surname of house x + the given name of its name holder.
void add_house_text(TextBuilder& t, const Store& store, int32_t x, std::string_view surname, int32_t holder) {
  t << "(" << x << ")" << surname;
  if (holder >= 0 && holder <= store.person_capacity()) t << store.Persons[holder].name.view();
}

void add_house_text(TextBuilder& t, const Store& store, const NatalIndex& index, int32_t x) {
  if (const NatalIndex::HouseName* h = index.house(x))
    add_house_text(t, store, x, h->surname.view(), h->name_holder);
  else
    t << "(" << x << ")";
}

}  // namespace

NatalIndex::Hit find_natal_candidate(const NatalIndex& index, Sex sex, TDateTime birth, int32_t home_house,
                                     int32_t from) {
  if (!std::isfinite(birth)) return {};
  return index.find(sex, months_later(birth, -6), months_later(birth, 6), home_house, from);
}

void link_natal_pair(Store& store, const NatalIndex& index, int32_t q, int32_t c, Sex sex) {
  TDateRec2& in = store.Persons[q];
  TDateRec2& natal = store.Persons[c];
  const SjisText<10> old_name = in.name;
  in.name = natal.name;
  in.natal_house = natal.home_house;
  in.natal_person = c;
  natal.went_to = in.home_house;
  natal.birth = in.birth;
  natal.death_age = in.death_age;
  natal.death = in.death;
  natal.kaimyou = in.kaimyou;
  natal.married = in.married;
  natal.marriage_age = in.marriage_age;

  // The texts read the name holders' names now, so a man who names his own house already carries
  // his new name in them.
  const bool man = sex == Sex::male;
  TextBuilder in_remark, natal_remark;
  add_house_text(in_remark, store, index, in.natal_house);
  in_remark << kHouseNo << natal.relation.view() << (man ? kCameAsSon : kCameAsBride);
  add_house_text(natal_remark, store, index, natal.went_to);
  natal_remark << kHouseNo << in.relation.view() << (man ? kBecameHusband : kBecameWife);
  in.remark = in_remark.view();
  natal.remark = natal_remark.view();

  // Texts of the following records that name the person by the old name (the children's
  // relations, chiefly) take the new one.
  const int32_t last = std::min({q + 22, store.PersonCount - 1, store.person_capacity()});
  for (int32_t j = q + 1; j <= last; ++j) {
    TDateRec2& p = store.Persons[j];
    rename_in(p.relation, old_name.view(), in.name.view());
    rename_in(p.remark, old_name.view(), in.name.view());
  }
  natal.away = 0;
}

void share_natal_link(Store& store, int32_t r) {
  const int32_t original = repeated_record(store, r);
  if (original == 0) return;
  TDateRec2& p = store.Persons[r];
  p.natal_house = store.Persons[original].natal_house;
  p.natal_person = store.Persons[original].natal_person;
}

bool make_jikka(Store& store, NatalIndex& index, int32_t Q, Sex sex, TDateTime birth) {
  const int32_t s = store.R(store.PersonCount - 1);
  if (Q < 1 || Q > store.person_capacity()) return false;
  if (is_repeat(store.Persons[Q])) {
    share_natal_link(store, Q);
    return false;
  }
  if (!std::isfinite(birth)) return false;
  // The scan runs from s (from 1 when s is 0) to the end of the table, then from 1 to s − 1.
  const NatalIndex::Hit hit = find_natal_candidate(index, sex, birth, store.Persons[Q].home_house, std::max(s, 1));
  if (hit.person == 0) return false;
  index.consume(hit);
  link_natal_pair(store, index, Q, hit.person, sex);
  return true;
}

bool make_jikka(Store& store, int32_t Q, Sex sex, TDateTime birth) {
  NatalIndex index(store);
  return make_jikka(store, index, Q, sex, birth);
}

std::string natal_house_text(const Store& store, int32_t x) {
  TextBuilder t;
  if (x >= 0 && x <= store.house_capacity()) {
    const TDateRec& house = store.Houses[static_cast<std::size_t>(x)];
    add_house_text(t, store, x, house.surname.view(), house.name_holder);
  } else {
    t << "(" << x << ")";
  }
  return std::string(t.view());
}

}  // namespace duz
