// The house indexes against the plain scans they replace: the depth-first branch walk over every
// house for each house, and the members of a house found by scanning every person.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "gen_fixture.h"
#include "generation/run.h"
#include "population/house_index.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

using Visits = std::vector<std::pair<int32_t, int32_t>>;  // (house, parent) in visiting order

// Reference walk, depth first: each house whose main_house is p is recorded in ascending number
// and its own branches follow before the next sibling. Every step rescans all houses, and the
// links below the root must form no cycle, or the recursion would not end.
Visits scanned_walk(const Store& s, int32_t root) {
  Visits v;
  std::function<void(int32_t)> walk = [&](int32_t p) {
    for (int32_t i = 1; i <= s.HouseCount; ++i) {
      if (s.Houses[static_cast<std::size_t>(i)].main_house == p) {
        v.emplace_back(i, p);
        walk(i);
      }
    }
  };
  walk(root);
  return v;
}

Visits indexed_walk(const BranchIndex& index, int32_t root) {
  Visits v;
  walk_branches(index, root, [&](int32_t h, int32_t parent) { v.emplace_back(h, parent); });
  return v;
}

// PersonCount is one past the last person, so the scan stops before it. Members come out in
// ascending record order, which the index has to match because the vectors are compared element by
// element.
std::vector<int32_t> scanned_members(const Store& s, int32_t h) {
  std::vector<int32_t> m;
  for (int32_t p = 1; p < s.PersonCount; ++p) {
    if (s.Persons[p].house == h) m.push_back(p);
  }
  return m;
}

}  // namespace

TEST(HouseIndex, AgreesWithTheScansOnGeneratedSamples) {
  for (uint64_t seed : {3u, 11u}) {
    auto s = make_store(600'000, 3'000);
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}, {Box::StartYear, "1700"}});
    FixedClock clock(s->Today, seed);
    RunHost host;
    make_sample(*s, host, boxes, clock);
    // Guards against a sample so small that the comparisons below would prove little.
    ASSERT_GT(s->HouseCount, 50) << seed;

    const BranchIndex branches(*s);
    const MemberIndex members(*s);
    // The index of some houses only: theirs as in the whole index, none for the others.
    std::vector<std::uint8_t> wanted(static_cast<std::size_t>(s->HouseCount) + 1, 0);
    // Marks houses 1, 4, 7 and so on, the ones with h % 3 == 1 that the last check in the loop
    // expects to have members.
    for (int32_t h = 1; h <= s->HouseCount; h += 3) wanted[static_cast<std::size_t>(h)] = 1;
    const MemberIndex some(*s, wanted);
    std::size_t deepest = 0;
    for (int32_t h = 1; h <= s->HouseCount; ++h) {
      const Visits expected = scanned_walk(*s, h);
      ASSERT_EQ(indexed_walk(branches, h), expected) << seed << " " << h;
      deepest = std::max(deepest, expected.size());
      const std::vector<int32_t> m = scanned_members(*s, h);
      const auto got = members.members(h);
      ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()), m) << seed << " " << h;
      const auto part = some.members(h);
      ASSERT_EQ(std::vector<int32_t>(part.begin(), part.end()), (h % 3 == 1 ? m : std::vector<int32_t>{})) << h;
    }
    EXPECT_GT(deepest, 3u) << "some line should have branch houses below branch houses";
  }
}

TEST(HouseIndex, OddLinksAndBoundsAreHandledLikeTheScan) {
  Store s(100, 20);
  s.HouseCount = 6;
  // 1 ← 3 ← 5, 1 ← 4, 2 ← 6; house 2 names itself; a link past HouseCount is no branch.
  const int32_t main_of[] = {0, 0, 2, 1, 1, 3, 2};
  // House 2 gets itself as main house. The expected walks are written out by hand here, since
  // scanned_walk would recurse on that link without end.
  for (int32_t h = 1; h <= 6; ++h) s.Houses[static_cast<std::size_t>(h)].main_house = main_of[h];
  s.Houses[7].main_house = 1;
  s.PersonCount = 6;
  // Person 2 has house 0 and person 4 has house 9, past HouseCount; neither may turn up as a
  // member below.
  const int32_t house_of[] = {0, 2, 0, 2, 9, 1};
  for (int32_t p = 1; p <= 5; ++p) s.Persons[p].house = house_of[p];

  const BranchIndex b(s);
  // House 5 comes before 4 because the walk finishes the branches of 3 before moving to its next
  // sibling. House 7 also names 1 but lies past HouseCount, so it is absent.
  EXPECT_EQ(indexed_walk(b, 1), (Visits{{3, 1}, {5, 3}, {4, 1}}));
  EXPECT_EQ(indexed_walk(b, 2), (Visits{{6, 2}}));
  EXPECT_TRUE(indexed_walk(b, 0).empty());
  EXPECT_TRUE(indexed_walk(b, 7).empty());
  EXPECT_TRUE(b.branches(99).empty());

  const MemberIndex m(s);
  EXPECT_EQ(std::vector<int32_t>(m.members(2).begin(), m.members(2).end()), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(std::vector<int32_t>(m.members(1).begin(), m.members(1).end()), (std::vector<int32_t>{5}));
  EXPECT_TRUE(m.members(0).empty());
  EXPECT_TRUE(m.members(9).empty());
}
