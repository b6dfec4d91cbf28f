#include "generation/extinction.h"

#include <algorithm>
#include <array>

#include "generation/texts.h"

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
  const TDateRec& house = store.Houses[static_cast<std::size_t>(h)];
  // get_st_ed unpacks at most kBlockPairs − 1 blocks; an end beyond the ends list reads as −1, so
  // an open block contributes no person.
  const std::size_t blocks = std::min(house.block_starts.size(), static_cast<std::size_t>(kBlockPairs - 1));
  const std::size_t ends = std::min(house.block_ends.size(), blocks);
  const int32_t top = store.person_capacity();
  for (std::size_t b = 0; b < blocks; ++b) {
    const int32_t first = house.block_starts[b];
    if (first <= 0) break;
    if (b >= ends) continue;
    const int32_t last = std::min(house.block_ends[b], top);
    for (int32_t i = first; i <= last; ++i)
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
