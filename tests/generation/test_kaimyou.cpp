#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "generation/kaimyou.h"
#include "scan_reference.h"

using namespace duz;
using duz::test::TempDict;

namespace {

// Every dictionary holds characters of its own, so a name shows which dictionary each character
// came from; one character of each is far heavier than the rest, so redraws are frequent; the
// second-character dictionaries share their heavy character with the first-character ones.
const std::map<int, std::vector<std::string>> kParts = {
    {9, {"甲,30", "乙,1", "丙,1", "丁,1"}},         {10, {"甲,30", "戊,1", "己,1", "庚,1"}},
    {11, {"子,30", "丑,1", "寅,1", "卯,1"}},         {12, {"子,30", "辰,1", "巳,1", "午,1"}},
    {13, {"道,30", "宗,1", "覚,1", "浄,1", "善,1"}}, {14, {"妙,30", "貞,1", "清,1", "静,1", "光,1"}},
    {15, {"赤,30", "青,1", "黄,1", "白,1", "黒,1"}}, {16, {"春,30", "夏,1", "秋,1", "冬,1", "雪,1"}},
    {17, {"東,30", "西,1", "南,1", "北,1"}},         {18, {"梅,30", "桜,1", "菊,1", "蘭,1"}},
};

std::unique_ptr<Dictionaries> load(const std::map<int, std::vector<std::string>>& parts) {
  TempDict t;
  for (const auto& [d, lines] : parts) t.lines(d) = lines;
  auto dict = std::make_unique<Dictionaries>();
  const LoadResult r = load_data(*dict, t.write());
  EXPECT_TRUE(r.ok) << r.message;
  return dict;
}

bool in_dict(const std::string& c, int d) {
  for (const std::string& l : kParts.at(d))
    if (sj(l.substr(0, l.find(','))) == c) return true;
  return false;
}

struct Parsed {
  std::vector<std::string> prefix;  // the characters before "院"
  bool has_prefix = false;
  std::vector<std::string> body;
  std::string title;
};

// Splits a composed name into its double-byte characters: [c1 c2 院] body title.
Parsed parse(std::string_view name) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i + 1 < name.size(); i += 2) chars.emplace_back(name.substr(i, 2));
  Parsed p;
  if (chars.size() < 2) return p;
  p.title = chars[chars.size() - 2] + chars.back();
  chars.resize(chars.size() - 2);
  const std::string in = sj("院");
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (chars[i] == in) {
      p.has_prefix = true;
      p.prefix.assign(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(i));
      chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
  p.body = chars;
  return p;
}

class Kaimyou : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dict_ = load(kParts).release(); }
  static void TearDownTestSuite() { delete dict_; }

  duz::test::StorePtr store(uint64_t seed) {
    auto st = duz::test::new_store(400, 10);
    st->dict = *dict_;
    st->Today = test::fixed_today();
    st->rng.seed_with(seed);
    st->HouseCount = 1;
    return st;
  }
  static int32_t add(Store& st, Sex sex, int32_t age, std::string_view name = "太郎") {
    const int32_t i = st.PersonCount++;
    TDateRec2& p = st.Persons[i];
    p.house = p.home_house = 1;
    p.name = sj(name);
    p.sex = sex;
    p.death_age = age;
    p.kaimyou = sj("seed");
    return i;
  }
  static void block(Store& st, int32_t first, int32_t last) {
    st.Houses[1].block_starts.push_back(first);
    st.Houses[1].block_ends.push_back(last);
  }
  static void scores(Store& st, int32_t sum) {
    st.Houses[1].intellect = sum / 3;
    st.Houses[1].wealth = sum / 3;
    st.Houses[1].strength = sum - 2 * (sum / 3);
  }

  static Dictionaries* dict_;
};
Dictionaries* Kaimyou::dict_ = nullptr;

// Checks one name against the rules of its dictionaries: characters from the right dictionary, the
// body pairwise different, the prefix characters different.
void expect_well_formed(const Parsed& p, int body_dict, std::size_t body_size, bool male) {
  EXPECT_EQ(p.body.size(), body_size);
  for (const std::string& c : p.body) EXPECT_TRUE(in_dict(c, body_dict));
  EXPECT_EQ(std::set<std::string>(p.body.begin(), p.body.end()).size(), p.body.size()) << "body repeats a character";
  if (p.has_prefix) {
    ASSERT_EQ(p.prefix.size(), 2u);
    EXPECT_TRUE(in_dict(p.prefix[0], male ? 9 : 11));
    EXPECT_TRUE(in_dict(p.prefix[1], male ? 10 : 12));
    EXPECT_NE(p.prefix[0], p.prefix[1]);
  }
}

TEST_F(Kaimyou, TitlesByAgeRankAndTitleChoice) {
  struct ChildCase {
    int32_t age;
    int body_dict_male;
    std::size_t body_size;
    const char* title_male;
    const char* title_female;
    bool may_have_prefix;
  };
  // Every child's rank draw may end the rank, so the ages that can carry a prefix come first.
  const ChildCase children[] = {
      {20, 13, 4, "信士", "信女", true},  {45, 13, 4, "信士", "信女", true},  {19, 13, 4, "信士", "信女", false},
      {12, 13, 4, "信士", "信女", false}, {11, 15, 4, "童子", "童女", false}, {3, 15, 4, "童子", "童女", false},
      {2, 17, 3, "孩子", "孩女", false},  {0, 17, 3, "孩子", "孩女", false},  {-1, 17, 3, "孩子", "孩女", false},
      {30, 13, 4, "信士", "信女", true},
  };
  int prefixed_children = 0, plain_adult_children = 0, ranked_houses = 0;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto st = store(seed);
    scores(*st, 417);
    Rng predict = st->rng;
    const bool rank = predict.R(100) > 50;
    const bool title = predict.R(100) > 30;
    ranked_houses += rank;

    const int32_t husband = add(*st, Sex::male, 40), wife = add(*st, Sex::female, 15);
    std::vector<std::pair<int32_t, const ChildCase*>> kids;
    for (const ChildCase& c : children) {
      kids.emplace_back(add(*st, Sex::male, c.age), &c);
      kids.emplace_back(add(*st, Sex::female, c.age), &c);
    }
    block(*st, husband, st->PersonCount - 1);
    kai_saku(*st);

    const Parsed h = parse(st->Persons[husband].kaimyou.view());
    EXPECT_EQ(h.has_prefix, rank);
    expect_well_formed(h, 13, 4, true);
    EXPECT_EQ(h.title, sj(rank || title ? "居士" : "信士"));
    const Parsed w = parse(st->Persons[wife].kaimyou.view());
    EXPECT_FALSE(w.has_prefix) << "a wife who died at 15";
    expect_well_formed(w, 14, 4, false);
    EXPECT_EQ(w.title, sj(title ? "大姉" : "信女"));

    // The rank of the children decays and never comes back.
    bool still_ranked = rank;
    for (const auto& [i, c] : kids) {
      const bool male = st->Persons[i].sex == Sex::male;
      const Parsed p = parse(st->Persons[i].kaimyou.view());
      SCOPED_TRACE("child aged " + std::to_string(c->age));
      expect_well_formed(p, male ? c->body_dict_male : c->body_dict_male + 1, c->body_size, male);
      EXPECT_EQ(p.title, sj(male ? c->title_male : c->title_female));
      if (!c->may_have_prefix) {
        EXPECT_FALSE(p.has_prefix);
        continue;
      }
      if (p.has_prefix) {
        EXPECT_TRUE(still_ranked) << "a prefix after the rank was lost";
      } else {
        still_ranked = false;
      }
      (p.has_prefix ? prefixed_children : plain_adult_children)++;
    }
  }
  EXPECT_GT(ranked_houses, 100);
  EXPECT_GT(prefixed_children, 50);
  EXPECT_GT(plain_adult_children, 50);
}

TEST_F(Kaimyou, RankNeedsAScoreSumAbove250) {
  int prefixed_at_251 = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    for (int32_t sum : {250, 251}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " sum " + std::to_string(sum));
      auto st = store(seed);
      scores(*st, sum);
      Rng predict = st->rng;
      // At 250 no rank draw is made: the first draw is the title choice.
      const bool rank = sum > 250 && predict.R(100) > 50;
      const bool title = predict.R(100) > 30;
      const int32_t husband = add(*st, Sex::male, 60), wife = add(*st, Sex::female, 20);
      block(*st, husband, wife);
      kai_saku(*st);
      const Parsed h = parse(st->Persons[husband].kaimyou.view());
      const Parsed w = parse(st->Persons[wife].kaimyou.view());
      EXPECT_EQ(h.has_prefix, rank);
      EXPECT_EQ(w.has_prefix, rank);
      EXPECT_EQ(h.title, sj(rank || title ? "居士" : "信士"));
      EXPECT_EQ(w.title, sj(rank || title ? "大姉" : "信女"));
      if (sum == 251) prefixed_at_251 += h.has_prefix;
    }
  }
  EXPECT_GT(prefixed_at_251, 60);
  EXPECT_LT(prefixed_at_251, 140);
}

TEST_F(Kaimyou, RepeatRecordsCopyTheSpouseOfTheBlockBefore) {
  auto st = store(5);
  scores(*st, 300);
  // Block 1: the couple and a child. Block 2: the widow remarries (new husband, her repeat record,
  // a child). Block 3: the new husband remarries (his repeat record, a bride). Block 4: a repeat
  // record whose own sex decides which spouse it copies, though it stands second.
  const int32_t h1 = add(*st, Sex::male, 50), w1 = add(*st, Sex::female, 70);
  add(*st, Sex::male, 30);
  block(*st, h1, st->PersonCount - 1);
  const int32_t h2 = add(*st, Sex::male, 65), w1_again = add(*st, Sex::female, 70, "々");
  add(*st, Sex::female, 5);
  block(*st, h2, st->PersonCount - 1);
  const int32_t h2_again = add(*st, Sex::male, 65, "々"), w3 = add(*st, Sex::female, 40);
  block(*st, h2_again, w3);
  const int32_t x = add(*st, Sex::female, 30), h2_third = add(*st, Sex::male, 65, "々");
  add(*st, Sex::male, 1);
  block(*st, x, st->PersonCount - 1);
  kai_saku(*st);

  EXPECT_EQ(st->Persons[w1_again].kaimyou.view(), st->Persons[w1].kaimyou.view());
  EXPECT_EQ(st->Persons[h2_again].kaimyou.view(), st->Persons[h2].kaimyou.view());
  EXPECT_EQ(st->Persons[h2_third].kaimyou.view(), st->Persons[h2_again].kaimyou.view());
  EXPECT_NE(st->Persons[w1].kaimyou.view(), sj("seed"));
  EXPECT_NE(st->Persons[h2].kaimyou.view(), sj("seed"));
}

TEST_F(Kaimyou, OnlyTheFirst21BlocksAreNamed) {
  auto st = store(9);
  scores(*st, 100);
  std::vector<int32_t> firsts;
  for (int b = 1; b <= 25; ++b) {
    const int32_t a = add(*st, Sex::male, 50);
    add(*st, Sex::female, 50);
    add(*st, Sex::female, 8);
    block(*st, a, st->PersonCount - 1);
    firsts.push_back(a);
  }
  kai_saku(*st);
  for (int b = 1; b <= 25; ++b)
    for (int32_t i = firsts[static_cast<std::size_t>(b - 1)]; i < firsts[static_cast<std::size_t>(b - 1)] + 3; ++i) {
      SCOPED_TRACE("block " + std::to_string(b));
      EXPECT_EQ(st->Persons[i].kaimyou.view() == sj("seed"), b > kNamedBlocks);
    }
}

TEST_F(Kaimyou, OpenBlocksNameOnlyTheirCouple) {
  // A block never closed (the table ran full) has no last index: its couple is named, its
  // children keep their texts, also where BlockTable still holds a last index of an earlier house.
  auto st = store(3);
  st->HouseCount = 2;
  for (int32_t i = 1; i <= 26; ++i) add(*st, i % 2 ? Sex::male : Sex::female, 50);
  // House 2: persons 1 … 15 in three blocks of five, only the first closed.
  st->Houses[2].block_starts = {1, 6, 11};
  st->Houses[2].block_ends = {5};
  // House 1, named first: persons 16 … 26, its third block ending at 26.
  st->Houses[1].block_starts = {16, 18, 20};
  st->Houses[1].block_ends = {17, 19, 26};
  kai_saku(*st);
  for (int32_t i = 1; i <= 15; ++i) {
    const bool couple = (i - 1) % 5 < 2;
    SCOPED_TRACE("person " + std::to_string(i));
    EXPECT_EQ(st->Persons[i].kaimyou.view() != sj("seed"), i <= 5 || couple);
  }
}

TEST_F(Kaimyou, PoorDictionariesEndTheirDraws) {
  // Two male adult characters for a four-character body, no female adult or infant-boy character
  // at all (tables emptied after loading: the loader refuses a file without entries), and a male
  // second-character dictionary holding only the character the first one always gives.
  std::map<int, std::vector<std::string>> poor = kParts;
  poor[9] = {"甲,5"};
  poor[10] = {"甲,3"};
  poor[13] = {"道,9", "宗,1"};
  const auto poor_dict = load(poor);
  poor_dict->DictCount[14] = 0;
  poor_dict->DictCount[17] = 0;

  int ranked = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    auto st = store(seed);
    st->dict = *poor_dict;
    scores(*st, 400);
    Rng predict = st->rng;
    const bool rank = predict.R(100) > 50;
    ranked += rank;
    const int32_t husband = add(*st, Sex::male, 70), wife = add(*st, Sex::female, 70);
    const int32_t infant = add(*st, Sex::male, 1), girl = add(*st, Sex::female, 1);
    block(*st, husband, girl);
    kai_saku(*st);

    const Parsed h = parse(st->Persons[husband].kaimyou.view());
    EXPECT_EQ(h.has_prefix, rank);
    if (rank) {
      EXPECT_EQ(h.prefix, (std::vector<std::string>{sj("甲")}));
    }
    EXPECT_EQ(std::set<std::string>(h.body.begin(), h.body.end()), (std::set<std::string>{sj("道"), sj("宗")}));
    EXPECT_EQ(h.body.size(), 2u);
    const Parsed w = parse(st->Persons[wife].kaimyou.view());
    EXPECT_TRUE(w.body.empty());
    EXPECT_EQ(st->Persons[infant].kaimyou.view(), sj("孩子"));
    expect_well_formed(parse(st->Persons[girl].kaimyou.view()), 18, 3, false);
  }
  EXPECT_GT(ranked, 5);
}

TEST(KaimyouDraws, SameAsThePlainLoopsOnRandomStores) {
  const auto dict = load(kParts);
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::SampleShape shape;
    shape.persons = 100 + static_cast<int32_t>(seed % 4) * 60;
    shape.houses = 5 + static_cast<int32_t>(seed % 6) * 4;
    auto a = test::random_store(seed, shape);
    auto b = test::random_store(seed, shape);
    a->dict = *dict;
    b->dict = *dict;
    kai_saku(*a);
    test::reference_kai_saku(*b);
    for (int32_t i = 1; i < a->PersonCount; ++i) test::expect_same_person(a->Persons[i], b->Persons[i], i);
    EXPECT_EQ(a->R(1 << 30), b->R(1 << 30)) << "a different number of draws";
  }
}

}  // namespace
