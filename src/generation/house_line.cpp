/*
 * Carries a house down its generations by turning each heir into the next couple. Every pass of
 * the loop in make_kodomo weds the couple at A and B, stores the child plan and age limits in
 * s.gen, and lets make_sisonn add the children and pick an heir. The heir is then copied into a
 * new block beside a spouse from make_oya, and the pair becomes A and B. The wedding and limits
 * must be set first, since make_sisonn reads them.
 */
#include "generation/house_line.h"

#include "generation/capacity.h"
#include "generation/given_names.h"
#include "generation/life_dates.h"
#include "generation/marriage.h"
#include "generation/spouses.h"
#include "generation/texts.h"

namespace duz {
namespace {

// The wedding date for both partners; a partner who would die before it lives past it.
void wed(Store& s, int32_t person, TDateTime married) {
  TDateRec2& p = s.Persons[person];
  p.married = married;
  p.marriage_age = calendar_year(married) - calendar_year(p.birth);
  // The new death falls 150 to 514 days after the wedding, and death_age is worked out again so
  // that the two fields agree.
  if (p.death < married) {
    p.death = married + 150 + s.R(365);
    p.death_age = calendar_year(p.death) - calendar_year(p.birth);
  }
}

}  // namespace

void make_kodomo(Store& s, RunHost& host, int32_t house) {
  GenState& g = s.gen;
  PersonTable& P = s.Persons;
  const int32_t cap = s.person_capacity();
  int32_t A = s.PersonCount - 2;
  int32_t B = s.PersonCount - 1;
  int32_t generation = 1;
  // The stand-in for the copy of an heiress that would lie past the table's last slot; that
  // couple is never committed (the table is full), but its steps still run in order.
  TDateRec2 beyond_table{};

  while (s.PersonCount <= cap) {
    g.ChildCount = get_ko_no_kazu(s, B);
    const TDateTime married = get_kekkonn(s, B);
    wed(s, A, married);
    wed(s, B, married);
    g.BirthLimit = get_syussann_genkai(s, B, married);
    g.HusbandLimit = 60;

    const int32_t r = make_sisonn(s, host, house);
    // A positive r is an heir born at least 15 calendar years before the present, so one of the
    // two branches below always applies and PersonCount grows.
    if (r <= 0) return;

    ++generation;
    s.Houses[static_cast<std::size_t>(house)].block_starts.push_back(s.PersonCount);
    const TDateRec2& heir = P[r];
    const std::string label = words::generation_label(s.dict, generation);
    if (heir.sex == Sex::male && heir.birth < s.Today) {
      const int32_t h = s.PersonCount;
      P[h] = heir;
      P[h].remark = heir.relation;
      P[h].relation = label;
      P[h].away = 0;
      g.CurMaleName = P[h].name;
      make_ie_name(s, house, h);
      A = h;
      if (!commit_person(s, host)) return;

      const int32_t Y = calendar_year(one_year_later(heir.birth) + s.R(18) - 2);
      TextBuilder relation;
      relation << heir.name.view() << words::kWifeSuffix;
      make_oya(s, house, Y, Sex::female, relation.view(), words::kFromOtherHouse);
      B = s.PersonCount;
      if (!commit_person(s, host)) return;
    } else if (heir.sex == Sex::female && heir.birth < s.Today) {
      // The husband takes the slot at PersonCount and the heiress the one after it, because
      // make_sisonn and make_kaimyou expect the husband first in a couple.
      const int32_t h = s.PersonCount + 1;
      TDateRec2& copy = h <= cap ? P[h] : beyond_table;
      copy = heir;
      copy.remark = heir.relation;
      copy.relation = label;
      copy.away = 0;
      g.CurFemaleName = copy.name;
      B = h;

      const int32_t Y = calendar_year(one_year_later(heir.birth) - s.R(18) - 2);
      TextBuilder relation;
      relation << heir.name.view() << words::kHusbandSuffix;
      make_oya(s, house, Y, Sex::male, relation.view(), words::kFromOtherHouse);
      make_ie_name(s, house, s.PersonCount);
      A = s.PersonCount;
      // Both records are committed in one step, so the room is tested for two. With a capacity of
      // 100, a pair at 98 and 99 passes and PersonCount becomes 100.
      if (s.PersonCount > cap - 2) {
        table_full(s, host);
        return;
      }
      s.PersonCount += 2;
    }
  }
}

}  // namespace duz
