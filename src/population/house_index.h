// Indexes over the houses and persons in use, for the walks that go house by house: the branch
// houses of a house and the persons who belong to a house, each in ascending index order, so that a
// walk meets them in the same order as a scan of the whole table would, at a cost linear in the
// sample. Built from the tables as they stand; a new run makes them stale.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "population/sample.h"

namespace duz {

// For every house 1 … HouseCount, the houses whose main_house is that house, ascending.
class BranchIndex {
 public:
  explicit BranchIndex(const Sample& s);

  std::span<const int32_t> branches(int32_t h) const;
  int32_t house_count() const { return static_cast<int32_t>(offsets_.size()) - 2; }

 private:
  std::vector<int32_t> offsets_;  // branches of h: houses_[offsets_[h] … offsets_[h + 1])
  std::vector<int32_t> houses_;
};

// For every house 1 … HouseCount, the persons 1 … PersonCount − 1 whose house field is that house,
// ascending.
class MemberIndex {
 public:
  explicit MemberIndex(const Sample& s);
  // Only the persons of the houses h with wanted[h] set (wanted holds HouseCount + 1 flags); the
  // other houses have no members. One pass over the persons, read in a few slices at once, for
  // walks that need few houses.
  MemberIndex(const Sample& s, const std::vector<std::uint8_t>& wanted);

  std::span<const int32_t> members(int32_t h) const;
  // Persons indexed, over all houses.
  std::size_t size() const { return persons_.size(); }

 private:
  std::vector<int32_t> offsets_;
  std::vector<int32_t> persons_;
};

// Visits every house below `root` depth first: each house is followed at once by its own branch
// houses, siblings in index order. visit(house, parent) is called on reaching a house; the root
// itself is not visited. Iterative, so a long chain of branch houses cannot exhaust the stack.
template <class Visit>
void walk_branches(const BranchIndex& index, int32_t root, Visit&& visit) {
  if (root < 1 || root > index.house_count()) return;
  // Each entry: a house and how many of its branch houses have been entered.
  std::vector<std::pair<int32_t, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [house, next] = stack.back();
    const std::span<const int32_t> below = index.branches(house);
    if (next == below.size()) {
      stack.pop_back();
      continue;
    }
    const int32_t parent = house;
    const int32_t child = below[next++];
    visit(child, parent);
    stack.emplace_back(child, 0);
  }
}

}  // namespace duz
