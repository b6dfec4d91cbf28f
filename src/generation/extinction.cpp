#include "generation/extinction.h"

#include <algorithm>
#include <array>

#include "generation/texts.h"
#include "population/store.h"

namespace duz {
namespace {

// Remarks of persons who are alive but no longer part of the family in the house's blocks.
bool gone_by_remark(std::string_view remark) {
  using namespace words;
  return remark == kBranch || remark == kIndependent || remark == kMarriedOut || remark == kAdoptedOut ||
         remark == kService || remark == kDivorced;
}

}  // namespace

bool still_in_house(const TDateRec2& p) { return p.went_to == 0 && !gone_by_remark(p.remark.view()); }

namespace {

bool keeps_line(const TDateRec2& p, TDateTime today) {
  if (p.birth > today) return true;
  if (!(p.birth <= today && today < p.death)) return false;
  return still_in_house(p);
}

}  // namespace

bool house_survives(const Store& store, int32_t h) {
  if (h < 1 || h > store.house_capacity()) return false;
  // An open block ends at −1 and contributes no person.
  const HouseBlocks blocks = store.blocks_of(h);
  const int32_t top = store.person_capacity();
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const int32_t last = std::min(blocks[b].last, top);
    for (int32_t i = blocks[b].first; i <= last; ++i)
      if (keeps_line(store.Persons[i], store.Today)) return true;
  }
  return false;
}

SurvivalCount ck_dannzetu(const Store& store) {
  SurvivalCount out;
  for (int32_t h = 1; h <= store.HouseCount; ++h) {
    if (house_survives(store, h)) {
      ++out.surviving;
      out.surviving_houses.push_back(h);
    } else {
      ++out.extinct;
    }
  }
  return out;
}

std::string surviving_item_text(const Store& store, int32_t h) {
  std::string text = std::to_string(h);
  text += '-';
  if (h < 0 || h > store.house_capacity()) return text + ' ';
  const TDateRec& house = store.Houses[static_cast<std::size_t>(h)];
  text += house.surname.view();
  text += ' ';
  if (house.name_holder >= 0 && house.name_holder <= store.person_capacity())
    text += store.Persons[house.name_holder].name.view();
  return text;
}

}  // namespace duz
