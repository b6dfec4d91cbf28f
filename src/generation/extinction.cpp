#include "generation/extinction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "generation/texts.h"
#include "platform/parallel.h"
#include "population/sample.h"

namespace duz {
namespace {

// The check runs in ranges of at least this many houses, one thread each.
constexpr std::size_t kSurvivalSlice = 8192;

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

bool house_survives(const Sample& store, int32_t h) {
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

SurvivalCount ck_dannzetu(const Sample& store, unsigned threads) {
  // Houses are decided in ranges on several threads, each range's survivors kept apart and joined
  // in order.
  const auto houses = static_cast<std::size_t>(std::max(store.HouseCount, 0));
  std::vector<std::vector<int32_t>> survivors(
      slice_count(houses, kSurvivalSlice, threads != 0 ? threads : hardware_threads()));
  run_ranges(houses, survivors.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
    for (auto h = static_cast<int32_t>(begin) + 1; h <= static_cast<int32_t>(end); ++h)
      if (house_survives(store, h)) survivors[k].push_back(h);
  });
  SurvivalCount out;
  for (const std::vector<int32_t>& part : survivors)
    out.surviving_houses.insert(out.surviving_houses.end(), part.begin(), part.end());
  out.surviving = static_cast<int32_t>(out.surviving_houses.size());
  out.extinct = static_cast<int32_t>(houses) - out.surviving;
  return out;
}

std::string surviving_item_text(const Sample& store, int32_t h) {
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
