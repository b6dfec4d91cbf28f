#include "generation/branches.h"

#include <vector>

#include "generation/capacity.h"
#include "generation/founding.h"
#include "generation/given_names.h"
#include "generation/house_line.h"
#include "generation/spouses.h"
#include "generation/texts.h"
#include "population/house_index.h"

namespace duz {
namespace {

// Subtree sizes of the branch-house forest: size[h] = number of houses whose main_house chain leads
// to h. A branch house always comes after its main house (add_bunnkke takes the next free slot), so
// one pass from the last house down adds each finished subtree to its main house.
std::vector<int32_t> subtree_sizes(const Sample& s) {
  const int32_t n = s.HouseCount;
  std::vector<int32_t> size(static_cast<std::size_t>(n) + 1, 0);
  for (int32_t h = n; h >= 1; --h) {
    const int32_t m = s.Houses[static_cast<std::size_t>(h)].main_house;
    if (m >= 1 && m < h) size[static_cast<std::size_t>(m)] += 1 + size[static_cast<std::size_t>(h)];
  }
  return size;
}

}  // namespace

void make_bunnkke(Store& s, RunHost& host) {
  GenState& g = s.gen;
  while (g.BranchCursor < s.PersonCount && s.HouseCount < s.house_capacity() && s.PersonCount < s.person_capacity() &&
         s.requests.AbortRequested == 0 && s.requests.PauseRequested == 0) {
    host.yield();
    const SjisText<90>& remark = s.Persons[g.BranchCursor].remark;
    if (remark == words::kBranch || remark == words::kIndependent) add_bunnkke(s, host, g.BranchCursor);
    ++g.BranchCursor;
  }
  // Persons are left to examine, but a full table stops the pass: that cuts the run short as much
  // as a record given up does.
  const bool full = s.HouseCount >= s.house_capacity() || s.PersonCount >= s.person_capacity();
  if (full && g.BranchCursor < s.PersonCount && !g.CapacityFull) table_full(s, host);
}

void add_bunnkke(Store& s, RunHost& host, int32_t p) {
  const int32_t m = s.Persons[p].home_house;
  const int32_t h = ++s.HouseCount;
  if (h >= s.house_capacity()) table_full(s, host);

  if (++s.gen.BranchProgress >= kProgressRange) {
    host.progress_counters(s.HouseCount, s.PersonCount);
    s.gen.BranchProgress = 0;
  }
  host.progress(s.gen.BranchProgress);

  TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
  const TDateRec& main = s.Houses[static_cast<std::size_t>(m)];
  house.surname = main.surname;
  make_juusyo(s, h);
  house.remark = words::kBranchHouseRemark;
  house.main_house = m;
  house.intellect = main.intellect + s.R(31) - 15;
  house.wealth = main.wealth + s.R(31) - 15;
  house.strength = s.R(100);
  house.occupation = make_iegara(s, house.intellect, house.wealth, house.strength);

  s.gen.CurMaleName = s.Persons[p].name;
  make_ie_name(s, h, p);

  TDateRec2& founder = s.Persons[p];
  founder.house = h;
  if (founder.sex == Sex::male) {
    const int32_t f = s.PersonCount;
    TDateRec2& F = s.Persons[f];
    F = founder;
    F.remark = F.relation.view();
    F.relation = words::kFounder;
    F.away = 0;
    house.block_starts.push_back(f);
    if (!commit_person(s, host)) return;
    std::string wife_relation = F.name.str() + words::kWifeSuffix;
    make_oya(s, h, static_cast<int64_t>(year_of(F.birth)) + s.R(18) - 2, Sex::female, wife_relation,
             words::kFromOtherHouse);
    s.Persons[s.PersonCount].relation = words::kFounderWife;
    if (!commit_person(s, host)) return;
  } else {
    // The husband takes the record at PersonCount and the founder the one after it, so the block
    // starts with the couple as every block does. The pass stops below the capacity, so both fit.
    const int32_t f = s.PersonCount + 1;
    TDateRec2& F = s.Persons[f];
    F = founder;
    F.remark = founder.relation.view();
    F.relation = words::kFounder;
    F.away = 0;
    house.block_starts.push_back(s.PersonCount);
    std::string husband_relation = F.name.str() + words::kHusbandSuffix;
    make_oya(s, h, static_cast<int64_t>(year_of(F.birth)) + s.R(18) - 15, Sex::male, husband_relation,
             words::kFromOtherHouse);
    if (!commit_person(s, host)) return;
    if (!commit_person(s, host)) return;
  }
  make_kodomo(s, host, h);
}

void make_bunnke_suu(Store& s, int32_t f) {
  if (f < 1) f = 1;
  bool any = false;
  for (int32_t h = f; h <= s.HouseCount && !any; ++h) any = s.Houses[static_cast<std::size_t>(h)].branch_count < 0;
  if (!any) return;
  const std::vector<int32_t> size = subtree_sizes(s);
  for (int32_t h = f; h <= s.HouseCount; ++h) {
    TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    if (house.branch_count < 0) house.branch_count = size[static_cast<std::size_t>(h)];
  }
}

int32_t bunnke_count(const Sample& s, int32_t a) {
  if (a < 1 || a > s.HouseCount) return 0;
  return subtree_sizes(s)[static_cast<std::size_t>(a)];
}

std::vector<int32_t> number_line(Store& s, int32_t h) {
  if (h < 1 || h > s.HouseCount) return {};
  auto house = [&s](int32_t i) -> TDateRec& { return s.Houses[static_cast<std::size_t>(i)]; };
  int32_t root = h;
  // A branch house is always made after its main house, so the chain only goes down in index.
  while (house(root).main_house > 0 && house(root).main_house < root) root = house(root).main_house;
  std::vector<int32_t> line{root};
  walk_branches(BranchIndex(s), root, [&](int32_t branch, int32_t parent) {
    house(branch).branch_depth = house(parent).branch_depth + 1;
    line.push_back(branch);
  });
  return line;
}

}  // namespace duz
