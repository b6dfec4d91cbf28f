/*
 * Checks how the text boxes of the settings form become numbers. A reading takes the box texts,
 * the number of surnames available (900 here) and the current year, fills a Settings and writes
 * the effective values back into the same texts, so a second reading starts from what the first
 * one left. Unusable text falls back to a fixed value. Two settings differ from what was typed:
 * the surname limit is one higher, and an average number of children is replaced by the largest
 * value of the table built from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "population/settings.h"

using namespace duz;

namespace {
// Only the first count entries belong to the current table, so comparisons stop there.
std::vector<int32_t> table_values(const ChildTable& t) { return {t.v.begin(), t.v.begin() + t.count}; }
// Returns a reference, so assigning to the result is how a test types into a box.
std::string& text(BoxTexts& t, Box b) { return t[static_cast<std::size_t>(b)]; }
// The year of Today the boxes are read in.
constexpr int32_t kTodayYear = 2026;
}  // namespace

// For n, each value k up to n stands k times; then n / 2 further values follow, the first n / 2
// times and each next one time less. For n = 6 that is 21 entries for 1 to 6, then 7 three times,
// 8 twice and 9 once: 27 entries, largest 9.
TEST(ChildTable, BuildRule) {
  struct Case {
    int32_t n;
    int32_t count;
    int32_t largest;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 4, 3}, {3, 7, 4}, {6, 27, 9}, {8, 46, 12}, {20, 265, 30}};
  for (const Case& c : cases) {
    // build_child_table overwrites its argument with the largest value, so it gets a copy and c.n
    // still labels a failure.
    int32_t n = c.n;
    ChildTable t;
    build_child_table(n, t);
    EXPECT_EQ(t.count, c.count) << c.n;
    EXPECT_EQ(n, c.largest) << c.n;
    // n = 0 gives an empty table, where count - 1 would turn into a huge index.
    if (t.count > 0) {
      EXPECT_EQ(t.v[static_cast<std::size_t>(t.count - 1)], c.largest) << c.n;
    }
  }
  int32_t n = 6;
  ChildTable t;
  build_child_table(n, t);
  EXPECT_EQ(table_values(t), (std::vector<int32_t>{1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6,
                                                   7, 7, 7, 8, 8, 9}));
  // Rebuilding in the same table after a longer build shows that count shrinks from 27 to 7 and
  // the values start over.
  n = 3;
  build_child_table(n, t);
  EXPECT_EQ(table_values(t), (std::vector<int32_t>{1, 2, 2, 3, 3, 3, 4}));
}

TEST(Settings, DefaultsReadBack) {
  BoxTexts t = initial_box_texts(900);
  EXPECT_EQ(text(t, Box::SurnameLimit), "900");
  EXPECT_EQ(text(t, Box::HeirSonPct), "98");
  Settings s;
  read_settings(t, s, 900, kTodayYear);
  EXPECT_EQ(s.FounderHouseCount, 10);
  EXPECT_EQ(s.StartYear, 1800);
  EXPECT_EQ(s.HeirSonPct, 98);
  EXPECT_EQ(s.HeirDaughterPct, 5);
  EXPECT_EQ(s.AvgChildrenOld, 9);  // replaced by the largest value of its table
  EXPECT_EQ(s.AvgChildrenModern, 4);
  EXPECT_EQ(s.MaxChildren, 9);
  EXPECT_EQ(s.ChildTableOld.count, 27);
  EXPECT_EQ(s.ChildTableNew.count, 7);
  // The initial text "900" is one above the highest accepted number, 899, so this is the fallback
  // and not 900 + 1.
  EXPECT_EQ(s.SurnameLimit, 900);
  EXPECT_EQ(text(t, Box::AvgChildrenOld), "6");  // the box shows what was typed, not the table's top
}

// Rows sit on both sides of a limit where they can: 5109 is kept and 5110 falls back. The fallback
// need not be the initial text: HeirSonPct starts at 98 but falls back to 90. For AvgChildrenOld
// "21" the box falls back to 6, while the setting becomes 9, the top of the table for 6.
TEST(Settings, RangesAndFallbacks) {
  struct Case {
    Box box;
    const char* typed;
    int32_t value;
    const char* shown;
  } cases[] = {
      {Box::FounderHouseCount, "0", 10, "10"},      {Box::FounderHouseCount, "5110", 10, "10"},
      {Box::FounderHouseCount, "word", 10, "10"},   {Box::FounderHouseCount, "5109", 5109, "5109"},
      {Box::FounderHouseCount, "1", 1, "1"},        {Box::StartYear, "-5", 1800, "1800"},
      {Box::StartYear, "", 1800, "1800"},           {Box::StartYear, "2026", 2026, "2026"},
      {Box::StartYear, "2027", 1800, "1800"},       {Box::StartYear, "2147483647", 1800, "1800"},
      {Box::HeirSonPct, "101", 90, "90"},           {Box::HeirDaughterPct, "x", 90, "90"},
      {Box::HeirSonPct, "+50", 50, "50"},           {Box::MaxRemarriages, "11", 5, "5"},
      {Box::MaxRemarriages, "10", 10, "10"},        {Box::AvgChildrenOld, "21", 9, "6"},
      {Box::ChildBlessPct, "0", 0, "0"},            {Box::MarriagePct, "-1", 95, "95"},
  };
  for (const Case& c : cases) {
    BoxTexts t = initial_box_texts(900);
    text(t, c.box) = c.typed;
    Settings s;
    read_settings(t, s, 900, kTodayYear);
    EXPECT_EQ(s.*spec_of(c.box).field, c.value) << spec_of(c.box).setting << " " << c.typed;
    EXPECT_EQ(text(t, c.box), c.shown) << spec_of(c.box).setting << " " << c.typed;
  }
}

TEST(Settings, SurnameLimitCreepsByOnePerRun) {
  BoxTexts t = initial_box_texts(900);
  Settings s;
  text(t, Box::SurnameLimit) = "90";
  read_settings(t, s, 900, kTodayYear);
  EXPECT_EQ(s.SurnameLimit, 91);
  EXPECT_EQ(text(t, Box::SurnameLimit), "91");
  read_settings(t, s, 900, kTodayYear);  // a second run without editing draws from one surname more
  EXPECT_EQ(s.SurnameLimit, 92);
  for (const char* typed : {"900", "-1", "", "899x"}) {
    text(t, Box::SurnameLimit) = typed;
    read_settings(t, s, 900, kTodayYear);
    EXPECT_EQ(s.SurnameLimit, 900) << typed;
    EXPECT_EQ(text(t, Box::SurnameLimit), "900") << typed;
  }
  // 899 is the highest number in range and gives 899 + 1 = 900, the same value the fallback gives.
  text(t, Box::SurnameLimit) = "899";
  read_settings(t, s, 900, kTodayYear);
  EXPECT_EQ(s.SurnameLimit, 900);
  text(t, Box::SurnameLimit) = "0";
  read_settings(t, s, 900, kTodayYear);
  EXPECT_EQ(s.SurnameLimit, 1);
}

// The numbers a reading records as typed give the same settings when typed in again, whatever was
// typed first: a fallback, a value in range, or the surname limit (which reading raises by one).
TEST(Settings, TypedValuesReadBackToTheSameSettings) {
  // recorded is the number before any derivation: 6 and not 9 for AvgChildrenOld, 90 and not 91
  // for SurnameLimit. A fallback of the surname limit is recorded as 899, because 899 typed again
  // gives 900.
  const struct {
    Box box;
    const char* typed;
    int32_t recorded;
  } cases[] = {
      {Box::FounderHouseCount, "word", 10}, {Box::FounderHouseCount, "40", 40}, {Box::StartYear, "1450", 1450},
      {Box::AvgChildrenOld, "6", 6},        {Box::AvgChildrenOld, "21", 6},     {Box::AvgChildrenModern, "8", 8},
      {Box::HeirSonPct, "+50", 50},         {Box::SurnameLimit, "90", 90},      {Box::SurnameLimit, "", 899},
      {Box::SurnameLimit, "0", 0},          {Box::SurnameLimit, "900", 899},
  };
  // Gathers the field of every box plus the derived MaxChildren and table sizes, so one comparison
  // covers both kinds.
  const auto in_effect = [](const Settings& s) {
    std::vector<int32_t> v;
    for (const BoxSpec& spec : box_specs()) v.push_back(s.*spec.field);
    v.push_back(s.MaxChildren);
    v.push_back(s.ChildTableOld.count);
    v.push_back(s.ChildTableNew.count);
    return v;
  };
  for (const auto& c : cases) {
    BoxTexts t = initial_box_texts(900);
    text(t, c.box) = c.typed;
    Settings first;
    read_settings(t, first, 900, kTodayYear);
    EXPECT_EQ(first.typed[static_cast<std::size_t>(c.box)], c.recorded) << spec_of(c.box).setting << " " << c.typed;
    BoxTexts again;
    // Every box is refilled from the record, not only the one under test, so the untouched
    // defaults must survive the round trip too.
    for (std::size_t b = 0; b < again.size(); ++b) again[b] = std::to_string(first.typed[b]);
    Settings second;
    read_settings(again, second, 900, kTodayYear);
    EXPECT_EQ(in_effect(second), in_effect(first)) << spec_of(c.box).setting << " " << c.typed;
    EXPECT_EQ(second.typed, first.typed) << spec_of(c.box).setting << " " << c.typed;
  }
}

TEST(Settings, NamesAreFoundForTheBatchTool) {
  EXPECT_EQ(box_by_setting("StartYear"), Box::StartYear);
  EXPECT_EQ(box_by_setting("SurnameLimit"), Box::SurnameLimit);
  EXPECT_FALSE(box_by_setting("Nope"));
}

// Whether a text was accepted or fell back, box by box; and the number that, typed again, gives the
// same value, also for SurnameLimit, whose value is one more than typed and whose fallback is the
// value of its top number.
TEST(Settings, ReadingOneBoxAndTypingItsValueAgain) {
  // read_box handles one text without building a child table, so AvgChildrenOld "20" stays 20
  // here. Full-width digits are not accepted as a number.
  const struct {
    Box box;
    const char* typed;
    int32_t value;
    bool accepted;
    int32_t typed_again;
  } cases[] = {
      {Box::FounderHouseCount, "abc", 10, false, 10},  {Box::FounderHouseCount, "0", 10, false, 10},
      {Box::FounderHouseCount, "-5", 10, false, 10},   {Box::FounderHouseCount, "１０", 10, false, 10},
      {Box::FounderHouseCount, "", 10, false, 10},     {Box::FounderHouseCount, "10", 10, true, 10},
      {Box::FounderHouseCount, "+7", 7, true, 7},      {Box::HeirSonPct, "101", 90, false, 90},
      {Box::HeirSonPct, "100", 100, true, 100},        {Box::AvgChildrenOld, "20", 20, true, 20},
      {Box::SurnameLimit, "0", 1, true, 0},            {Box::SurnameLimit, "5", 6, true, 5},
      {Box::SurnameLimit, "899", 900, true, 899},      {Box::SurnameLimit, "900", 900, false, 899},
      {Box::SurnameLimit, "-1", 900, false, 899},
      // A line starts in the present at the latest; later years fall back like any other bad text.
      {Box::StartYear, "3000", 1800, false, 1800},     {Box::StartYear, "1", 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(spec_of(c.box).setting) + "=" + c.typed);
    const BoxReading r = read_box(c.box, c.typed, 900, kTodayYear);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.accepted, c.accepted);
    // typed_value undoes the step from text to value: 6 goes back to 5 for SurnameLimit, and other
    // boxes return the value itself.
    EXPECT_EQ(typed_value(c.box, r.value), c.typed_again);
    const BoxReading again = read_box(c.box, std::to_string(typed_value(c.box, r.value)), 900, kTodayYear);
    EXPECT_EQ(again.value, r.value);
    // Holds for fallbacks as well: a rejected text leads to a number that is itself in range.
    EXPECT_TRUE(again.accepted);
  }
  // The range is in typed numbers, so 0 to 899 stands for limits of 1 to 900.
  EXPECT_EQ(accepted_range(Box::SurnameLimit, 900, kTodayYear), (std::pair<int32_t, int32_t>{0, 899}));
  EXPECT_EQ(accepted_range(Box::StartYear, 900, kTodayYear), (std::pair<int32_t, int32_t>{1, kTodayYear}));
  // The upper end is the current year or kMaxStartYear, whichever is smaller.
  EXPECT_EQ(accepted_range(Box::StartYear, 900, kMaxStartYear + 1), (std::pair<int32_t, int32_t>{1, kMaxStartYear}));
}
