// Start-up: the dictionaries found in the first place that holds them, a failure naming every place
// looked in, and the state a first run starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "dict_fixture.h"
#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "population/startup.h"
#include "population/store.h"
#include "store_fixture.h"

using namespace duz;
namespace fs = std::filesystem;

TEST(StartUp, DictionaryPlacesAreBesideTheProgramThenItsShareFolder) {
  EXPECT_EQ(dictionary_places("/opt/x/bin"), (std::vector<fs::path>{"/opt/x/bin", "/opt/x/share/duzavuru"}));
}

TEST(StartUp, TakesTheFirstPlaceThatHoldsTheDictionaries) {
  test::TempDict dict;
  const fs::path installed = dict.write();
  const fs::path empty = installed / "nothing-here";
  fs::create_directories(empty);
  FixedClock clock(encode_date(2026, 12, 30) + 0.7, 3);

  auto s = duz::test::new_store(100, 10);
  s->HouseCount = 4;
  const LoadResult r = start_up(*s, {empty, installed}, clock);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(s->dict.SurnameAvailable, 3);
  EXPECT_EQ(s->Today, encode_date(2026, 12, 31));
  EXPECT_EQ(s->HouseCount, 0);
  EXPECT_EQ(s->Houses[10].branch_count, -1);

  auto t = duz::test::new_store(100, 10);
  const LoadResult none = start_up(*t, {empty, empty / "also"}, clock);
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.message.find(empty.string()), std::string::npos) << none.message;
  EXPECT_NE(none.message.find((empty / "also").string()), std::string::npos) << none.message;
}

// The places looked in are shown as every outside text is: escaped and cut.
TEST(StartUp, PlacesLookedInAreShownEscapedAndCut) {
  FixedClock clock(encode_date(2026, 12, 30), 3);
  auto s = duz::test::new_store(100, 10);
  const LoadResult r = start_up(*s, {"/nonexistent/a\x1B[2J\nb", "/nonexistent/" + std::string(100'000, 'x')}, clock);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.find_first_of("\n\x1B"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("/nonexistent/a\\x1B[2J\\x0Ab"), std::string::npos) << r.message;
  EXPECT_LT(r.message.size(), kShownPathChars + 300);
}
