#include "population/house_index.h"

#include <algorithm>

#include "platform/parallel.h"
#include "population/sample.h"

namespace duz {
namespace {

// Counting sort of the indices 1 … n by key(i) in 1 … groups: offsets of size groups + 2, items
// ascending within each group. Indices whose key is outside 1 … groups are left out.
template <class Key>
void group_by(int32_t n, int32_t groups, Key&& key, std::vector<int32_t>& offsets, std::vector<int32_t>& items) {
  offsets.assign(static_cast<std::size_t>(groups) + 2, 0);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t g = key(i);
    if (g >= 1 && g <= groups) ++offsets[static_cast<std::size_t>(g) + 1];
  }
  for (std::size_t g = 1; g < offsets.size(); ++g) offsets[g] += offsets[g - 1];
  items.assign(static_cast<std::size_t>(offsets.back()), 0);
  std::vector<int32_t> fill(offsets.begin(), offsets.end() - 1);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t g = key(i);
    if (g >= 1 && g <= groups) items[static_cast<std::size_t>(fill[static_cast<std::size_t>(g)]++)] = i;
  }
}

std::span<const int32_t> group(const std::vector<int32_t>& offsets, const std::vector<int32_t>& items, int32_t g) {
  if (g < 1 || static_cast<std::size_t>(g) + 1 >= offsets.size()) return {};
  const auto first = static_cast<std::size_t>(offsets[static_cast<std::size_t>(g)]);
  const auto last = static_cast<std::size_t>(offsets[static_cast<std::size_t>(g) + 1]);
  return std::span<const int32_t>(items).subspan(first, last - first);
}

}  // namespace

BranchIndex::BranchIndex(const Sample& s) {
  // The main-house links read once into a compact table, which the two passes of the grouping
  // then read instead of the large house records. A house is never its own branch house; any
  // other main_house in range is kept as it stands.
  std::vector<int32_t> main(static_cast<std::size_t>(s.HouseCount) + 1, 0);
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const int32_t m = s.Houses[static_cast<std::size_t>(h)].main_house;
    main[static_cast<std::size_t>(h)] = m == h ? 0 : m;
  }
  group_by(s.HouseCount, s.HouseCount, [&](int32_t h) { return main[static_cast<std::size_t>(h)]; }, offsets_, houses_);
}

std::span<const int32_t> BranchIndex::branches(int32_t h) const { return group(offsets_, houses_, h); }

MemberIndex::MemberIndex(const Sample& s) {
  group_by(s.PersonCount - 1, s.HouseCount, [&](int32_t p) { return s.Persons[p].house; }, offsets_, persons_);
}

MemberIndex::MemberIndex(const Sample& s, const std::vector<std::uint8_t>& wanted) {
  // (house, person) of the persons wanted, so that grouping them reads no record again. The pass
  // reads one field of every record, so it waits on memory: a large table is read in slices, one
  // thread each, whose picks are joined in slice order (the order of a single pass).
  const auto persons = static_cast<std::size_t>(std::max(s.PersonCount - 1, 0));
  std::vector<std::vector<std::pair<int32_t, int32_t>>> slices(slice_count(persons, 16'384, hardware_threads()));
  run_ranges(persons, slices.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
    std::vector<std::pair<int32_t, int32_t>>& picked = slices[k];
    for (auto p = static_cast<int32_t>(begin) + 1; p <= static_cast<int32_t>(end); ++p) {
      const int32_t h = s.Persons[p].house;
      if (h >= 1 && h <= s.HouseCount && static_cast<std::size_t>(h) < wanted.size() &&
          wanted[static_cast<std::size_t>(h)]) {
        picked.emplace_back(h, p);
      }
    }
  });
  std::vector<std::pair<int32_t, int32_t>> picked = std::move(slices[0]);
  for (std::size_t k = 1; k < slices.size(); ++k) picked.insert(picked.end(), slices[k].begin(), slices[k].end());
  group_by(
      static_cast<int32_t>(picked.size()), s.HouseCount,
      [&](int32_t i) { return picked[static_cast<std::size_t>(i - 1)].first; }, offsets_, persons_);
  for (int32_t& p : persons_) p = picked[static_cast<std::size_t>(p - 1)].second;
}

std::span<const int32_t> MemberIndex::members(int32_t h) const { return group(offsets_, persons_, h); }

}  // namespace duz
