// Branch houses: the founder couples of new houses, the pass with its pause, resume and stop, the
// table-full ends, the progress counters, and the branch counts against the recursive count.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "gen_fixture.h"
#include "generation/branches.h"
#include "generation/run.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

// The recursive count, as plainly as it can be written: every house whose main_house is a, and
// everything below each of them.
int32_t recursive_count(const Store& s, int32_t a) {
  int32_t tally = 0;
  std::function<void(int32_t)> walk = [&](int32_t x) {
    for (int32_t i = 1; i <= s.HouseCount; ++i) {
      if (s.Houses[static_cast<std::size_t>(i)].main_house == x) {
        ++tally;
        walk(i);
      }
    }
  };
  walk(a);
  return tally;
}

// A host that can act on the flags from inside the pass and records what the window is told.
class ScriptedHost : public CountingHost {
 public:
  void yield() override {
    ++yields;
    if (on_yield) on_yield(yields);
  }
  void progress_counters(int houses, int persons) override { counters.push_back({houses, persons}); }
  void progress(int position) override { last_position = position; }

  std::function<void(int)> on_yield;
  int yields = 0;
  int last_position = -1;
  std::vector<std::pair<int, int>> counters;
};

RunOutcome run(Store& s, RunHost& host, uint64_t seed, std::initializer_list<BoxSetting> typed) {
  BoxTexts boxes = boxes_with(s, typed);
  FixedClock clock(s.Today, seed);
  return make_sample(s, host, boxes, clock);
}

}  // namespace

TEST(BranchHouses, FounderCouplesAndStanding) {
  auto s = make_store(600'000, 30'000);
  RunHost host;
  const RunOutcome out = run(*s, host, 11, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1750"}});
  ASSERT_FALSE(out.capacity_full);
  const int32_t founders = s->settings.FounderHouseCount;
  ASSERT_GT(s->HouseCount, founders + 20);
  int male_founders = 0, female_founders = 0;
  // The records listed under another house than the one whose blocks hold them: each founder's
  // record in its main house, and the founder's own copy at the head of the new house, which keeps
  // the copied home_house.
  std::multiset<int32_t> moved;
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const TDateRec2& p = s->Persons[i];
    if (p.house != p.home_house) moved.insert(p.house);
  }
  for (int32_t h = founders + 1; h <= s->HouseCount; ++h) {
    SCOPED_TRACE("house " + std::to_string(h));
    const TDateRec& house = s->Houses[static_cast<std::size_t>(h)];
    const int32_t m = house.main_house;
    ASSERT_GE(m, 1);
    ASSERT_LT(m, h);
    const TDateRec& main = s->Houses[static_cast<std::size_t>(m)];
    EXPECT_EQ(u(house.remark), "本家");
    EXPECT_EQ(house.surname, main.surname);
    EXPECT_LE(std::abs(house.intellect - main.intellect), 15);
    EXPECT_LE(std::abs(house.wealth - main.wealth), 15);
    EXPECT_GE(house.strength, 0);
    EXPECT_LE(house.strength, 99);
    EXPECT_EQ(moved.count(h), 2u);

    ASSERT_FALSE(house.block_starts.empty());
    const int32_t first = house.block_starts[0];
    const TDateRec2& a = s->Persons[first];
    const TDateRec2& b = s->Persons[first + 1];
    // The record in the main house that founded this one: same person, moved to this house.
    const TDateRec2& founder = a.sex == Sex::male && u(a.relation) == "初代" ? a : b;
    const TDateRec2* origin = nullptr;
    for (int32_t i = 1; i < first && !origin; ++i) {
      const TDateRec2& p = s->Persons[i];
      if (p.house == h && p.home_house == m) origin = &p;
    }
    ASSERT_NE(origin, nullptr);
    EXPECT_TRUE(u(origin->remark) == "分家" || u(origin->remark) == "独立") << u(origin->remark);
    EXPECT_EQ(u(founder.relation), "初代");
    // A partner replaced by a remarriage carries "死別" or "離別" in place of the remark given.
    auto parted = [](const TDateRec2& p) { return u(p.remark) == "死別" || u(p.remark) == "離別"; };
    EXPECT_TRUE(founder.remark == origin->relation || parted(founder)) << u(founder.remark);
    EXPECT_EQ(founder.birth, origin->birth);
    EXPECT_EQ(founder.name, origin->name);
    EXPECT_EQ(founder.away, 0);
    if (&founder == &a) {
      ++male_founders;
      EXPECT_EQ(u(b.relation), "初代の妻");
      EXPECT_TRUE(u(b.remark) == "他家から" || parted(b)) << u(b.remark);
      EXPECT_EQ(b.sex, Sex::female);
      const int32_t dy = year_of(b.birth) - year_of(a.birth);
      EXPECT_GE(dy, -2);
      EXPECT_LE(dy, 15);
    } else {
      ++female_founders;
      EXPECT_EQ(b.sex, Sex::female);
      EXPECT_EQ(a.sex, Sex::male);
      EXPECT_EQ(u(a.relation), u(b.name) + "の夫");
      EXPECT_TRUE(u(a.remark) == "他家から" || parted(a)) << u(a.remark);
      const int32_t dy = year_of(a.birth) - year_of(b.birth);
      EXPECT_GE(dy, -15);
      EXPECT_LE(dy, 2);
    }
    EXPECT_EQ(founder.home_house, m);
    // Blocks are closed and, but for the founder's copy, hold records made for this house.
    EXPECT_EQ(house.block_starts.size(), house.block_ends.size());
    for (std::size_t k = 0; k < house.block_starts.size(); ++k) {
      for (int32_t i = house.block_starts[k]; i <= house.block_ends[k]; ++i) {
        if (&s->Persons[i] != &founder) {
          EXPECT_EQ(s->Persons[i].home_house, h) << i;
        }
      }
    }
  }
  EXPECT_GT(male_founders, 0);
  EXPECT_GT(female_founders, 0);
}

TEST(BranchCounts, SmallTree) {
  auto s = make_store(100, 10);
  // 1 ← 2 ← 4, 1 ← 3; 5 is a second founding house.
  const int32_t mains[] = {0, 0, 1, 1, 2, 0};
  s->HouseCount = 5;
  for (int32_t h = 1; h <= 5; ++h) s->Houses[static_cast<std::size_t>(h)].main_house = mains[h];
  s->Houses[3].branch_count = 7;  // a count already made is kept
  make_bunnke_suu(*s, 2);
  EXPECT_EQ(s->Houses[1].branch_count, -1);  // before f: not counted
  EXPECT_EQ(s->Houses[2].branch_count, 1);
  EXPECT_EQ(s->Houses[3].branch_count, 7);
  EXPECT_EQ(s->Houses[4].branch_count, 0);
  EXPECT_EQ(s->Houses[5].branch_count, 0);
  make_bunnke_suu(*s, 1);
  EXPECT_EQ(s->Houses[1].branch_count, 3);
  EXPECT_EQ(bunnke_count(*s, 1), 3);
}

TEST(BranchCounts, SameAsTheRecursiveCount) {
  Rng rng(5);
  for (int round = 0; round < 200; ++round) {
    auto s = make_store(10, 200);
    s->HouseCount = 1 + rng.R(150);
    for (int32_t h = 1; h <= s->HouseCount; ++h) {
      // Mostly branches of an earlier house, some founding houses.
      s->Houses[static_cast<std::size_t>(h)].main_house = h == 1 || rng.R(5) == 0 ? 0 : 1 + rng.R(h - 1);
    }
    make_bunnke_suu(*s, 1);
    for (int32_t h = 1; h <= s->HouseCount; ++h) {
      ASSERT_EQ(s->Houses[static_cast<std::size_t>(h)].branch_count, recursive_count(*s, h)) << round << " " << h;
    }
  }
  // And on a generated sample.
  auto s = make_store(600'000, 30'000);
  RunHost host;
  run(*s, host, 3, {{Box::FounderHouseCount, "10"}, {Box::StartYear, "1750"}});
  ASSERT_LT(s->HouseCount, 10'000);
  for (int32_t h = 1; h <= s->HouseCount; ++h) {
    ASSERT_EQ(s->Houses[static_cast<std::size_t>(h)].branch_count, recursive_count(*s, h)) << h;
  }
}

TEST(BranchCounts, LargeSamplesStayUncounted) {
  auto s = make_store(1'000'000, 30'000);
  RunHost host;
  const RunOutcome out = run(*s, host, 4, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1550"}});
  ASSERT_FALSE(out.capacity_full);
  ASSERT_GE(s->HouseCount, 10'000);
  for (int32_t h = 1; h <= s->HouseCount; ++h) ASSERT_EQ(s->Houses[static_cast<std::size_t>(h)].branch_count, -1);
  EXPECT_EQ(out.extinct + out.surviving, s->HouseCount);
}

TEST(BranchPass, PauseAndResumeExamineEveryPersonOnce) {
  const std::initializer_list<BoxSetting> settings = {{Box::FounderHouseCount, "15"}, {Box::StartYear, "1750"}};
  auto plain = make_store(600'000, 30'000);
  ScriptedHost plain_host;
  run(*plain, plain_host, 21, settings);

  auto paused = make_store(600'000, 30'000);
  ScriptedHost host;
  int pauses = 0;
  host.on_yield = [&](int n) {
    if (n % 997 == 0) {
      paused->requests.PauseRequested = 1;
      ++pauses;
    }
  };
  RunOutcome out = run(*paused, host, 21, settings);
  while (out.paused) {
    EXPECT_LT(paused->gen.BranchCursor, paused->PersonCount);
    paused->requests.PauseRequested = 0;
    paused->requests.AbortRequested = 0;
    resume_branch_stage(*paused, host, out);
  }
  EXPECT_GT(pauses, 2);
  EXPECT_EQ(paused->gen.BranchCursor, paused->PersonCount);
  EXPECT_EQ(host.yields, paused->PersonCount - 1);  // one yield before each person examined
  EXPECT_EQ(plain_host.yields, plain->PersonCount - 1);
  EXPECT_EQ(sample_text(*paused), sample_text(*plain));
}

TEST(BranchPass, StopEndsThePassAndShowsTheResults) {
  auto s = make_store(600'000, 30'000);
  ScriptedHost host;
  host.on_yield = [&](int n) {
    if (n == 500) s->requests.AbortRequested = 1;
  };
  const RunOutcome out = run(*s, host, 8, {{Box::FounderHouseCount, "15"}, {Box::StartYear, "1750"}});
  EXPECT_FALSE(out.paused);
  EXPECT_EQ(host.yields, 500);
  EXPECT_EQ(s->gen.BranchCursor, 501);
  EXPECT_EQ(out.extinct + out.surviving, s->HouseCount);
}

TEST(BranchPass, HouseTableFull) {
  auto s = make_store(600'000, 40);
  CountingHost host;
  const RunOutcome out = run(*s, host, 9, {{Box::FounderHouseCount, "10"}, {Box::StartYear, "1700"}});
  EXPECT_TRUE(out.capacity_full);
  EXPECT_EQ(s->HouseCount, 40);
  EXPECT_EQ(host.full_calls, 1);
  // The last house was completed: founder couple and closed blocks.
  const TDateRec& last = s->Houses[40];
  ASSERT_FALSE(last.block_starts.empty());
  EXPECT_EQ(last.block_starts.size(), last.block_ends.size());
  EXPECT_EQ(last.block_ends.back(), s->PersonCount - 1);  // the pass ended right after it
  for (int32_t i = 1; i < s->PersonCount; ++i) ASSERT_LE(s->Persons[i].house, 40);
}

TEST(BranchPass, PersonTableFull) {
  auto s = make_store(5'000, 30'000);
  CountingHost host;
  const RunOutcome out = run(*s, host, 10, {{Box::FounderHouseCount, "10"}, {Box::StartYear, "1700"}});
  ASSERT_TRUE(out.founding_complete);
  EXPECT_TRUE(out.capacity_full);
  EXPECT_GE(s->PersonCount, 5'000 - 2);
  EXPECT_LE(s->PersonCount, 5'000);
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    ASSERT_GE(s->Persons[i].house, 1);
    ASSERT_LE(s->Persons[i].house, s->HouseCount);
  }
  EXPECT_EQ(out.extinct + out.surviving, s->HouseCount);
}

// The pass also stops before it examines a person when a table is already full (the person table
// at its last record, which no record was given up for): that stop cuts the run short too, and is
// told once like any full table. Examining everyone below the capacities tells nothing.
TEST(BranchPass, AFullTableThatStopsThePassIsReported) {
  struct Case {
    int32_t person_count;  // PersonCount when the pass starts, on a table of 50
    int32_t house_count;   // HouseCount, on a table of 10
    bool full;
  };
  for (const Case c : {Case{50, 1, true}, Case{30, 10, true}, Case{30, 1, false}}) {
    auto s = make_store(50, 10);
    start_run(*s, 1);
    s->PersonCount = c.person_count;
    s->HouseCount = c.house_count;
    CountingHost host;
    make_bunnkke(*s, host);
    EXPECT_EQ(s->gen.CapacityFull, c.full) << c.person_count << " " << c.house_count;
    EXPECT_EQ(host.full_calls, c.full ? 1 : 0) << c.person_count << " " << c.house_count;
    EXPECT_EQ(s->gen.BranchCursor, c.full ? 1 : c.person_count);
  }
}

TEST(BranchPass, CountersEveryTenThousandHouses) {
  auto s = make_store(1'000'000, 100'000);
  ScriptedHost host;
  const RunOutcome out = run(*s, host, 4, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1550"}});
  ASSERT_FALSE(out.capacity_full);
  const int32_t founders = s->settings.FounderHouseCount;
  const int32_t branches = s->HouseCount - founders;
  ASSERT_GE(branches, 20'000);
  ASSERT_EQ(host.counters.size(), static_cast<std::size_t>(branches / 10'000));
  for (std::size_t k = 0; k < host.counters.size(); ++k) {
    EXPECT_EQ(host.counters[k].first, founders + 10'000 * static_cast<int>(k + 1));
  }
  EXPECT_EQ(host.last_position, branches % 10'000);
}
