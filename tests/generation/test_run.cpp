// Whole runs: every block of every house checked against the structure the steps build, and the
// create-sample operation as the window and the batch tool start it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "generation/texts.h"
#include "population/store.h"

using namespace duz;
using namespace duz::test;

namespace {

// What the checks saw, so that a test can tell each kind of block was met.
struct Seen {
  int houses = 0, blocks = 0, children = 0;
  int male_heirs = 0, female_heirs = 0, husband_remarriages = 0, wife_remarriages = 0;
  int divorces = 0, next_heads = 0, same_names = 0, died_in_birth_year = 0;
};

const std::map<std::string, int> kFates = {
    {"跡取り", 0}, {"次期当主", 0}, {"早世", 0},       {"家族", 0},       {"分家", 0},       {"独立", 0},
    {"他家へ養子", 1}, {"居候", 1}, {"奉公に出る", 1}, {"他家へ嫁ぐ", 1}, {"行かず後家", 1},
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ordinal(const Store& s, bool son, int32_t n) {
  std::string scratch;
  return u(son ? words::son_ordinal(s.dict, n, scratch) : words::daughter_ordinal(s.dict, n, scratch));
}

// Checks every house of a finished founding stage (before branch houses, posthumous names and
// natal links rewrite records); returns what it saw.
Seen check_sample(const Store& s) {
  Seen seen;
  const PersonTable& P = s.Persons;
  const std::regex postal("[0-9]{3}-[0-9]{4}"), phone("[0-9]{3}-[0-9]{3}-[0-9]{4}");
  int32_t next_person = 1;
  std::map<int32_t, int32_t> per_district;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    SCOPED_TRACE("house " + std::to_string(h));
    ++seen.houses;
    const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
    EXPECT_EQ(u(house.remark), "大本家");
    EXPECT_EQ(house.main_house, 0);
    EXPECT_EQ(house.branch_count, -1);
    for (int32_t v : {house.intellect, house.wealth, house.strength}) {
      EXPECT_GE(v, 20);
      EXPECT_LE(v, 139);
    }
    EXPECT_GE(house.occupation, 1);
    EXPECT_LE(house.occupation, 10);
    EXPECT_TRUE(std::regex_match(house.postal_code.str(), postal));
    EXPECT_TRUE(std::regex_match(house.phone.str(), phone));
    EXPECT_EQ(house.category.str(), std::to_string(house.district) + "-" + std::to_string(++per_district[house.district]));
    const int32_t score_sum = house.intellect + house.wealth + house.strength;

    // Blocks: closed, consecutive, and the houses one after another over the whole table.
    const std::vector<int32_t>& st = house.block_starts;
    const std::vector<int32_t>& en = house.block_ends;
    EXPECT_FALSE(st.empty());
    EXPECT_EQ(st.size(), en.size());
    if (st.empty() || st.size() != en.size()) continue;
    EXPECT_EQ(st[0], next_person);
    for (std::size_t b = 0; b < st.size(); ++b) {
      EXPECT_GE(en[b], st[b] + 1);
      if (b + 1 < st.size()) {
        EXPECT_EQ(st[b + 1], en[b] + 1);
      }
    }
    next_person = en.back() + 1;
    const TDateRec2& holder = P[house.name_holder];
    EXPECT_EQ(holder.home_house, h);
    EXPECT_EQ(holder.sex, Sex::male);

    // Walk the line. A chain is the blocks of one marriage call: the couple's block and the blocks
    // of its remarriages; the next chain starts with an heir's block.
    std::string husband_name, wife_name;  // the given names of the partners (not "々")
    int32_t sons = 0, daughters = 0, generation = 1;
    int32_t wife_number = 1, husband_number = 1;  // of the current partners, within the marriage
    int32_t chain_heir = 0;
    std::string chain_heir_remark;
    std::set<std::string> names;
    for (std::size_t b = 0; b < st.size(); ++b) {
      SCOPED_TRACE("block " + std::to_string(b + 1));
      ++seen.blocks;
      const TDateRec2& H = P[st[b]];
      const TDateRec2& W = P[st[b] + 1];
      EXPECT_EQ(H.sex, Sex::male);
      EXPECT_EQ(W.sex, Sex::female);
      EXPECT_EQ(H.married, W.married);
      EXPECT_EQ(H.marriage_age, year_of(H.married) - year_of(H.birth));
      EXPECT_EQ(W.marriage_age, year_of(W.married) - year_of(W.birth));
      const bool husband_again = u(H.name) == "々", wife_again = u(W.name) == "々";
      EXPECT_FALSE(husband_again && wife_again);
      // A partner replaced by the next block's remarriage carries "死別" or "離別" instead of the
      // remark it was given; only a divorced husband becomes a natal candidate, and not his repeat
      // record.
      const bool next_is_block = b + 1 < st.size();
      const bool wife_replaced = next_is_block && u(P[st[b + 1]].name) == "々";
      const bool husband_replaced = next_is_block && u(P[st[b + 1] + 1].name) == "々";
      auto remark_is = [&](const TDateRec2& p, bool replaced, bool husband, const std::string& expected) {
        const std::string r = u(p.remark);
        if (!replaced) {
          EXPECT_EQ(r, expected);
          return;
        }
        EXPECT_TRUE(r == "死別" || r == "離別") << r;
        seen.divorces += r == "離別";
        EXPECT_EQ(p.away, husband && r == "離別" && u(p.name) != "々" ? 1 : 0) << r;
        EXPECT_EQ(p.death_age, year_of(p.death) - year_of(p.birth));
      };
      if (b == 0) {
        EXPECT_EQ(u(H.relation), "初代");
        EXPECT_EQ(u(W.relation), "初代の妻");
        remark_is(H, husband_replaced, true, "先祖");
        remark_is(W, wife_replaced, false, "先祖");
        husband_name = u(H.name);
        wife_name = u(W.name);
      } else if (husband_again || wife_again) {
        const TDateRec2& stays = husband_again ? H : W;
        const TDateRec2& before = P[st[b - 1] + (husband_again ? 0 : 1)];
        const TDateRec2& incoming = husband_again ? W : H;
        EXPECT_EQ(stays.birth, before.birth);
        EXPECT_EQ(stays.relation, before.relation);
        EXPECT_EQ(stays.married, incoming.married);
        remark_is(incoming, husband_again ? wife_replaced : husband_replaced, !husband_again, u(words::kFromOtherHouse));
        const std::string number = std::to_string(husband_again ? ++wife_number : ++husband_number);
        if (husband_again) {
          ++seen.husband_remarriages;
          husband_number = 1;
          EXPECT_EQ(u(W.relation), husband_name + "の" + number + "番目の妻");
          remark_is(H, husband_replaced, true, number + "番目の妻「" + u(W.name) + "」を娶る");
          wife_name = u(W.name);
        } else {
          ++seen.wife_remarriages;
          wife_number = 1;
          EXPECT_EQ(u(H.relation), wife_name + "の" + number + "番目の夫");
          remark_is(W, wife_replaced, false, number + "番目の夫「" + u(H.name) + "」を迎える");
          husband_name = u(H.name);
        }
      } else {
        // An heir's block: the previous chain's heir heads it with a spouse from another house.
        ++generation;
        EXPECT_NE(chain_heir, 0);
        EXPECT_EQ(chain_heir_remark, "跡取り");
        const TDateRec2& heir = P[chain_heir];
        const bool son = heir.sex == Sex::male;
        const TDateRec2& copy = son ? H : W;
        const TDateRec2& spouse = son ? W : H;
        EXPECT_EQ(copy.name, heir.name);
        EXPECT_EQ(copy.birth, heir.birth);
        remark_is(copy, son ? husband_replaced : wife_replaced, son, u(heir.relation.view()));
        EXPECT_EQ(u(copy.relation), u(words::generation_label(s.dict, generation)));
        EXPECT_EQ(u(spouse.relation), u(heir.name) + (son ? "の妻" : "の夫"));
        // The spouse is born about a year after the heir: a bride a year on plus up to 15 days,
        // a husband a year on less up to 19 days.
        const int32_t years_apart = year_of(spouse.birth) - year_of(heir.birth);
        EXPECT_GE(years_apart, 0);
        EXPECT_LE(years_apart, son ? 2 : 1);
        remark_is(spouse, son ? wife_replaced : husband_replaced, !son, u(words::kFromOtherHouse));
        (son ? seen.male_heirs : seen.female_heirs)++;
        husband_name = u(H.name);
        wife_name = u(W.name);
        sons = daughters = 0;
        wife_number = husband_number = 1;
        chain_heir = 0;
      }
      for (const TDateRec2* p : {&H, &W}) {
        EXPECT_EQ(p->house, h);
        EXPECT_EQ(p->home_house, h);
      }

      // The children of the block, in order of birth, naming their father.
      TDateTime previous_birth = 0;
      // Births are spaced by the wife's era; after a wife's remarriage the first is due 365 to
      // 1459 days after the wedding.
      const int32_t wife_year = year_of(W.birth);
      const int32_t spread = wife_year < 1883 ? 730 : wife_year < 1956 ? 1095 : 1460;
      const int32_t first_spread = wife_again ? 1095 : spread;
      for (int32_t i = st[b] + 2; i <= en[b]; ++i) {
        const TDateRec2& k = P[i];
        ++seen.children;
        const bool son = k.sex == Sex::male;
        EXPECT_TRUE(son || k.sex == Sex::female);
        EXPECT_EQ(u(k.relation), husband_name + "の" + ordinal(s, son, son ? ++sons : ++daughters)) << i;
        EXPECT_LE(k.birth, s.Today) << i;
        EXPECT_GE(k.birth, H.married + 365) << i;
        if (previous_birth != 0) {
          EXPECT_GE(k.birth - previous_birth, 455) << i;
          EXPECT_LT(k.birth - previous_birth, 455 + spread) << i;
        } else {
          EXPECT_LT(k.birth - H.married, 365 + first_spread) << i;
        }
        previous_birth = k.birth;
        EXPECT_GE(k.death, k.birth) << i;
        EXPECT_EQ(k.death_age, year_of(k.death) - year_of(k.birth)) << i;
        seen.died_in_birth_year += k.death_age == 0;
        EXPECT_EQ(u(k.kaimyou), std::string(son ? "男" : "女") + std::to_string(k.death_age) + std::to_string(score_sum));
        EXPECT_EQ(k.house, h);
        EXPECT_EQ(k.home_house, h);
        const std::string fate = u(k.remark);
        const auto f = kFates.find(fate);
        EXPECT_NE(f, kFates.end()) << fate;
        if (f != kFates.end()) {
          EXPECT_EQ(k.away, f->second) << fate;
        }
        if (k.death_age < 18) {
          EXPECT_EQ(fate, "早世") << i;
        }
        if (fate == "跡取り" || fate == "次期当主") {
          EXPECT_EQ(chain_heir, 0) << "a second heir in one marriage";
          chain_heir = i;
          chain_heir_remark = fate;
        }
        if (fate == "次期当主") {
          ++seen.next_heads;
          EXPECT_LE(year_of(s.Today) - year_of(k.birth), 14);
        }
        const std::string name = u(k.name);
        if (name.find("(同)") != std::string::npos || name.find("\xEF\xBF\xBD") != std::string::npos) {
          ++seen.same_names;
        } else {
          EXPECT_TRUE(names.insert(name).second) << "name used twice in the house: " << name;
        }
      }
      for (const TDateRec2* p : {&H, &W}) {
        const std::string name = u(p->name);
        const bool copy = name == "々" || ends_with(u(p->relation), "代目");
        if (!copy && name.find("(同)") == std::string::npos && name.find("\xEF\xBF\xBD") == std::string::npos) {
          EXPECT_TRUE(names.insert(name).second) << "name used twice in the house: " << name;
        }
      }
    }
    // The line ends where a marriage left no heir old enough to head the house.
    EXPECT_TRUE(chain_heir == 0 || chain_heir_remark == "次期当主") << chain_heir_remark;
  }
  EXPECT_EQ(next_person, s.PersonCount);
  return seen;
}

Seen run_and_check(uint64_t seed, std::initializer_list<BoxSetting> typed) {
  auto s = make_store(600'000, 3'000);
  start_run(*s, seed, typed);
  RunHost host;
  EXPECT_TRUE(founding_stage(*s, host));
  EXPECT_FALSE(s->gen.CapacityFull);
  EXPECT_EQ(s->HouseCount, s->settings.FounderHouseCount);
  return check_sample(*s);
}

}  // namespace

TEST(WholeRun, DefaultSettings) {
  const Seen seen = run_and_check(1, {});
  EXPECT_EQ(seen.houses, 10);
  EXPECT_GT(seen.children, 50);
}

TEST(WholeRun, EveryKindOfBlock) {
  Seen total;
  auto add = [&](const Seen& s) {
    total.blocks += s.blocks;
    total.children += s.children;
    total.male_heirs += s.male_heirs;
    total.female_heirs += s.female_heirs;
    total.husband_remarriages += s.husband_remarriages;
    total.wife_remarriages += s.wife_remarriages;
    total.divorces += s.divorces;
    total.next_heads += s.next_heads;
    total.died_in_birth_year += s.died_in_birth_year;
  };
  add(run_and_check(2, {{Box::FounderHouseCount, "60"}, {Box::StartYear, "1700"}}));
  add(run_and_check(3, {{Box::FounderHouseCount, "40"},
                        {Box::StartYear, "1750"},
                        {Box::HeirSonPct, "0"},
                        {Box::HeirDaughterPct, "100"},
                        {Box::FemaleRemarryPct, "100"}}));
  add(run_and_check(4, {{Box::FounderHouseCount, "20"},
                        {Box::StartYear, "1650"},
                        {Box::MaleRemarryPct, "100"},
                        {Box::MaxRemarriages, "10"},
                        {Box::FemaleRemarryPct, "50"},
                        {Box::ChildSurvivalOldPct, "40"}}));
  EXPECT_GT(total.male_heirs, 10);
  EXPECT_GT(total.female_heirs, 10);
  EXPECT_GT(total.husband_remarriages, 10);
  EXPECT_GT(total.wife_remarriages, 10);
  EXPECT_GT(total.divorces, 0);
  EXPECT_GT(total.next_heads, 0);
  EXPECT_GT(total.died_in_birth_year, 0);
}

// A few names for many persons: "(同)" names and houses that run out of names.
TEST(WholeRun, SmallNameLists) {
  duz::test::TempDict dict;
  auto s = make_store(600'000, 3'000, dict.write());
  start_run(*s, 5, {{Box::FounderHouseCount, "8"}, {Box::StartYear, "1800"}});
  RunHost host;
  founding_stage(*s, host);
  const Seen seen = check_sample(*s);
  EXPECT_GT(seen.same_names, 0);
}

TEST(CreateSample, SameInputsSameSample) {
  auto a = make_store(600'000, 3'000);
  auto b = make_store(600'000, 3'000);
  for (Store* s : {a.get(), b.get()}) {
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "30"}});
    FixedClock clock(s->Today, 77);
    RunHost host;
    create_sample(*s, host, boxes, clock);
  }
  EXPECT_EQ(sample_text(*a), sample_text(*b));
  EXPECT_GT(a->PersonCount, 100);
}

// The store keeps the seed its run took, the clock's too: a clock that gives another seed at every
// call shows that it is the one the run used, since it makes the same sample again.
TEST(CreateSample, KeepsTheSeedItsRunTook) {
  class TickingClock final : public Clock {
   public:
    explicit TickingClock(TDateTime now) : now_(now) {}
    TDateTime now() override { return now_; }
    uint64_t seed() override { return next_ += 7919; }

   private:
    TDateTime now_;
    uint64_t next_ = 0;
  };
  auto a = make_store(600'000, 3'000);
  auto b = make_store(600'000, 3'000);
  EXPECT_FALSE(a->gen.Seed.has_value()) << "no run yet";
  TickingClock ticking(a->Today);
  (void)ticking.seed();  // the clock has moved on before the run
  RunHost host;
  std::optional<uint64_t> first;
  for (int run = 0; run < 2; ++run) {
    BoxTexts boxes = boxes_with(*a, {{Box::FounderHouseCount, "8"}});
    create_sample(*a, host, boxes, ticking);
    if (run == 0) first = a->gen.Seed;
  }
  ASSERT_TRUE(a->gen.Seed.has_value());
  EXPECT_NE(a->gen.Seed, first) << "the second run's seed, not the first's";
  BoxTexts boxes = boxes_with(*b, {{Box::FounderHouseCount, "8"}});
  FixedClock again(b->Today, *a->gen.Seed);
  create_sample(*b, host, boxes, again);
  EXPECT_EQ(b->gen.Seed, a->gen.Seed);
  EXPECT_EQ(sample_text(*b), sample_text(*a));
}

TEST(CreateSample, WritesTheValuesInEffectBackAndClearsNatalLinks) {
  auto s = make_store(600'000, 3'000);
  s->PersonCount = 4;
  for (int32_t i = 1; i <= 3; ++i) {
    s->Persons[i].natal_house = 5;
    s->Persons[i].went_to = 6;
    s->Persons[i].natal_person = 7;
    s->Persons[i].away = 1;
  }
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "word"}, {Box::SurnameLimit, "90"}});
  FixedClock clock(s->Today, 1);
  RunHost host;
  const RunOutcome out = create_sample(*s, host, boxes, clock);
  EXPECT_TRUE(out.founding_complete);
  EXPECT_EQ(out.extinct + out.surviving, s->HouseCount);
  EXPECT_EQ(boxes[static_cast<std::size_t>(Box::FounderHouseCount)], "10");
  EXPECT_EQ(boxes[static_cast<std::size_t>(Box::SurnameLimit)], "91");
  EXPECT_GE(s->HouseCount, 10);
  EXPECT_EQ(s->Houses[11].main_house > 0 || s->HouseCount == 10, true);  // founding houses come first
  // Surnames come from the first 90 of the list, and branch houses keep their main house's.
  for (int32_t h = 1; h <= s->HouseCount; ++h) {
    bool listed = false;
    for (int32_t k = 0; k < 90; ++k) listed |= s->Houses[static_cast<std::size_t>(h)].surname == s->dict.Surnames[static_cast<std::size_t>(k)].view();
    EXPECT_TRUE(listed) << h;
  }
  // Every link left is one the run made: the incoming person and its natal record name each other.
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const TDateRec2& p = s->Persons[i];
    if (p.natal_person == 0) {
      EXPECT_EQ(p.natal_house, 0) << i;
      continue;
    }
    const TDateRec2& c = s->Persons[p.natal_person];
    EXPECT_EQ(p.natal_house, c.home_house) << i;
    EXPECT_EQ(c.went_to, p.home_house) << i;
    EXPECT_EQ(c.birth, p.birth) << i;
  }
}

TEST(CreateSample, FullTableSkipsTheBranchStage) {
  auto s = make_store(500, 100);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "100"}, {Box::StartYear, "1700"}});
  FixedClock clock(s->Today, 3);
  CountingHost host;
  const RunOutcome out = create_sample(*s, host, boxes, clock);
  EXPECT_FALSE(out.founding_complete);
  EXPECT_TRUE(out.capacity_full);
  EXPECT_LT(s->HouseCount, 100);
  EXPECT_LE(s->PersonCount, 500);
  for (int32_t i = 1; i < s->PersonCount; ++i) ASSERT_LE(s->Persons[i].house, s->HouseCount);

  // The next run on the same store starts afresh.
  auto fresh = make_store(500, 100);
  for (Store* t : {s.get(), fresh.get()}) {
    BoxTexts b = boxes_with(*t, {{Box::FounderHouseCount, "3"}, {Box::StartYear, "1960"}});
    FixedClock c(t->Today, 9);
    RunHost h;
    const RunOutcome o = create_sample(*t, h, b, c);
    EXPECT_TRUE(o.founding_complete);
    EXPECT_FALSE(o.capacity_full);
  }
  EXPECT_EQ(sample_text(*s), sample_text(*fresh));
}
