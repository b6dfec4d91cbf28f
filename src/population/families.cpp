#include "population/families.h"

#include <string>

#include "platform/parallel.h"
#include "platform/sjis.h"
#include "population/same_person.h"
#include "population/store.h"

namespace duz {
namespace {

const std::string& widowed() {
  static const std::string t = sj("死別");
  return t;
}
const std::string& divorced() {
  static const std::string t = sj("離別");
  return t;
}

void add_house(const Store& s, const People& people, int32_t house, std::vector<Family>& out) {
  const TDateRec& hr = s.Houses[static_cast<std::size_t>(house)];
  for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
    const BlockRange r = block_range(s, hr, b);
    if (r.first > r.last) continue;
    Family f;
    f.house = house;
    if (s.Persons[r.first].sex == Sex::male) f.husband = r.first;
    if (r.first + 1 <= r.last && s.Persons[r.first + 1].sex == Sex::female) f.wife = r.first + 1;
    if (f.husband == 0 && f.wife == 0) continue;
    f.first_child = r.first + 2;
    f.last_child = r.last;
    for (const int32_t spouse : {f.husband, f.wife}) {
      if (spouse == 0) continue;
      const TDateRec2& p = s.Persons[spouse];
      if (f.married == 0) f.married = p.married;
      // The partner who was divorced holds the divorce date as its death.
      if (p.remark.view() == divorced()) {
        f.end = MarriageEnd::divorce;
        f.ended = p.death;
      }
    }
    if (f.end == MarriageEnd::none) {
      for (const int32_t spouse : {f.husband, f.wife}) {
        if (spouse == 0) continue;
        const TDateTime death = s.Persons[people.standing(spouse)].death;
        if (death <= s.Today && (f.end == MarriageEnd::none || death < f.ended)) {
          f.end = MarriageEnd::death;
          f.ended = death;
        }
      }
    }
    out.push_back(f);
  }
}

}  // namespace

std::vector<Family> families_of(const Store& s, const People& people, std::span<const int32_t> houses) {
  std::vector<Family> out;
  for (const int32_t h : houses) {
    if (h >= 1 && h <= s.HouseCount) add_house(s, people, h, out);
  }
  return out;
}

std::vector<Family> families_of(const Store& s, const People& people) {
  // Runs of houses at once, each into a list of its own, joined in house order.
  const auto houses = static_cast<std::size_t>(s.HouseCount > 0 ? s.HouseCount : 0);
  std::vector<std::vector<Family>> parts(slice_count(houses, 4'096, hardware_threads()));
  run_ranges(houses, parts.size(), [&](std::size_t k, std::size_t first, std::size_t last) {
    for (std::size_t h = first; h < last; ++h) add_house(s, people, static_cast<int32_t>(h) + 1, parts[k]);
  });
  return joined(parts);
}

std::string_view end_text(MarriageEnd end) {
  switch (end) {
    case MarriageEnd::none: return {};
    case MarriageEnd::death: return widowed();
    case MarriageEnd::divorce: return divorced();
  }
  return {};
}

}  // namespace duz
