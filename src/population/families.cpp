#include "population/families.h"

#include <numeric>
#include <tuple>
#include <utility>
#include <string>

#include "platform/parallel.h"
#include "platform/sjis.h"
#include "population/same_person.h"
#include "population/sample.h"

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

// The husband and the wife of block r (0: none): the block's first record when it is a man, its
// second when it is a woman.
std::pair<int32_t, int32_t> partners(const Sample& s, const BlockRange& r) {
  if (r.first > r.last) return {0, 0};
  return {s.Persons[r.first].sex == Sex::male ? r.first : 0,
          r.first + 1 <= r.last && s.Persons[r.first + 1].sex == Sex::female ? r.first + 1 : 0};
}

void add_house(const Sample& s, const People& people, int32_t house, std::vector<Family>& out) {
  const TDateRec& hr = s.Houses[static_cast<std::size_t>(house)];
  for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
    Family f;
    f.house = house;
    const BlockRange r = block_range(s, hr, b);
    std::tie(f.husband, f.wife) = partners(s, r);
    if (f.husband == 0 && f.wife == 0) continue;
    f.first_child = r.first + 2;
    f.last_child = r.last;
    // A divorced husband matched as the natal record of a man who married into another house
    // holds that man's wedding, not this one: the wife's record tells this one.
    const bool husband_matched = f.husband != 0 && s.Persons[f.husband].went_to > 0;
    for (const int32_t spouse : {f.husband, f.wife}) {
      if (spouse == 0) continue;
      const TDateRec2& p = s.Persons[spouse];
      if (f.married == 0 && !(spouse == f.husband && husband_matched && f.wife != 0)) f.married = p.married;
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

std::vector<Family> families_of(const Sample& s, const People& people, std::span<const int32_t> houses) {
  std::vector<Family> out;
  for (const int32_t h : houses) {
    if (h >= 1 && h <= s.HouseCount) add_house(s, people, h, out);
  }
  return out;
}

std::vector<Family> families_of(const Sample& s, const People& people) {
  // Runs of houses at once, each into a list of its own, joined in house order.
  const auto houses = static_cast<std::size_t>(s.HouseCount > 0 ? s.HouseCount : 0);
  std::vector<std::vector<Family>> parts(slice_count(houses, 4'096, hardware_threads()));
  run_ranges(houses, parts.size(), [&](std::size_t k, std::size_t first, std::size_t last) {
    for (std::size_t h = first; h < last; ++h) add_house(s, people, static_cast<int32_t>(h) + 1, parts[k]);
  });
  return joined(parts);
}

SampleCounts sample_counts(const Sample& s, const People& people) {
  SampleCounts c;
  // The blocks that families_of makes a family of, counted without deriving them.
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const TDateRec& hr = s.Houses[static_cast<std::size_t>(h)];
    for (std::size_t b = 0; b < hr.block_starts.size(); ++b) {
      const auto [husband, wife] = partners(s, block_range(s, hr, b));
      c.families += husband != 0 || wife != 0;
    }
  }
  for (int32_t i = 1; i < s.PersonCount; ++i) {
    if (people.same[static_cast<std::size_t>(i)] != i) continue;
    ++c.people;
    if (const int32_t l = people.life[static_cast<std::size_t>(i)]; l != 0) ++(s.Persons[l].death <= s.Today ? c.deceased : c.living);
  }
  return c;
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
