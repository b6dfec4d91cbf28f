// The death register and the memorial services of a year: who is entered, both orders, era dates,
// the nine memorials, and the two CSV files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "export/register_csv.h"
#include "file_helpers.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "line_fixture.h"
#include "population/death_register.h"
#include "population/era.h"
#include "population/store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using namespace duz;
using namespace duz::test;

namespace {

TDateTime ymd(int32_t y, int32_t m, int32_t d) { return encode_date(y, m, d); }

// A hand-made sample of three houses: house 3 is a branch of house 1. The blocks list the copies
// that show one person twice (the heir 3/4, the repeat record 7 of 5, the founder 8/9); the bride 11
// is linked to her natal record 10. Everyone is born on New Year's Day, a copy with its original.
class Register : public ::testing::Test {
 protected:
  void SetUp() override {
    s = make_store(1000, 20);
    house(1, "山田", 4, "本町1丁目2番地", "012-345-6789");
    house(2, "鈴木", 5, "北町3番地", "012-000-1111");
    house(3, "山田", 9, "南町5番地", "012-222-3333");
    const TDateTime today = s->Today;
    const Sex M = Sex::male, F = Sex::female;
    const LineRecord records[] = {
        {1, 1, 1, "太郎", M, "初代", "先祖", ymd(1880, 1, 1), ymd(1950, 3, 10), 0, "浄覚信士", 0, 0, 0},
        {2, 1, 1, "花子", F, "初代の妻", "先祖", ymd(1885, 1, 1), ymd(1960, 2, 29), 0, "妙花信女", 0, 0, 0},
        // 3, the heir, is entered by his head record 4.
        {3, 1, 1, "一郎", M, "太郎の長男", "跡取り", ymd(1924, 1, 1), ymd(1990, 5, 1), 0, "釈一", 0, 0, 0},
        {4, 1, 1, "一郎", M, "二代目", "太郎の長男", ymd(1924, 1, 1), ymd(1990, 5, 1), 0, "釈一", 0, 0, 0},
        // 5 dies on Today, his wife 6 a day later; 7 repeats 5.
        {5, 2, 2, "次郎", M, "初代", "先祖", ymd(1946, 1, 1), today, 0, "釈次", 0, 0, 0},
        {6, 2, 2, "梅", F, "初代の妻", "先祖", ymd(1948, 1, 1), today + 1, 0, "釈梅(生前)", 0, 0, 0},
        {7, 2, 2, "々", M, "初代", "2番目の妻「松」を娶る", ymd(1946, 1, 1), today, 0, "釈次", 0, 0, 0},
        // 8, the founder moved to house 3, heads it as 9.
        {8, 3, 1, "三郎", M, "太郎の三男", "分家", ymd(1940, 1, 1), ymd(2000, 1, 7), 0, "釈三", 0, 0, 0},
        {9, 3, 1, "三郎", M, "初代", "太郎の三男", ymd(1940, 1, 1), ymd(2000, 1, 7), 0, "釈三", 0, 0, 0},
        // 10, the natal record of the bride 11.
        {10, 1, 1, "松", F, "一郎の長女", "(2)鈴木次郎家の次郎の2番目の妻となる", ymd(1955, 1, 1), ymd(2010, 8, 15), 0,
         "妙松", 0, 0, 2},
        {11, 2, 2, "松", F, "次郎の2番目の妻", "(1)山田一郎家の一郎の長女で嫁に来た", ymd(1955, 1, 1),
         ymd(2010, 8, 15), 0, "妙松", 1, 10, 0},
        {12, 1, 1, "竹", F, "一郎の次女", "早世,\"幼\"", ymd(1984, 1, 1), ymd(1989, 1, 7), 0, "童女", 0, 0, 0},
        // 13 is alive; 15, divorced, is not dead.
        {13, 1, 1, "桃", F, "一郎の三女", "家族", ymd(1990, 1, 1), ymd(2060, 1, 1), 0, "生前", 0, 0, 0},
        {14, 2, 2, "菊", F, "次郎の長女", "奉公に出る", ymd(1960, 1, 1), ymd(1990, 5, 1), 0, "妙菊", 0, 0, 0},
        {15, 2, 2, "桜", F, "次郎の妻", "離別", ymd(1955, 1, 1), ymd(1995, 3, 3), 0, "", 0, 0, 0},
    };
    for (const LineRecord& r : records) put_record(*s, r);
    s->PersonCount = 16;
    blocks(1, {1, 4}, {3, 4});
    blocks(2, {5, 7}, {6, 7});
    blocks(3, {9}, {9});
  }

  void blocks(int32_t h, std::vector<int32_t> starts, std::vector<int32_t> ends) {
    s->Houses[static_cast<std::size_t>(h)].block_starts = std::move(starts);
    s->Houses[static_cast<std::size_t>(h)].block_ends = std::move(ends);
  }

  void house(int32_t h, const char* surname, int32_t holder, const char* address2, const char* phone) {
    TDateRec& r = s->Houses[static_cast<std::size_t>(h)];
    r.surname = sj(surname);
    r.name_holder = holder;
    r.address2 = sj(address2);
    r.phone = sj(phone);
    s->HouseCount = std::max(s->HouseCount, h);
  }

  StorePtr s;
};

// The names in dir, sorted.
std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Register, EntersEachDeadPersonOnceInBothOrders) {
  EXPECT_EQ(death_register(*s, RegisterOrder::by_death), (std::vector<int32_t>{1, 2, 12, 4, 14, 9, 11, 5}));
  EXPECT_EQ(death_register(*s, RegisterOrder::by_house), (std::vector<int32_t>{1, 2, 12, 4, 14, 11, 5, 9}));

  std::vector<int32_t> persons = death_register(*s, RegisterOrder::by_house);
  sort_register(*s, persons, RegisterOrder::by_death);
  EXPECT_EQ(persons, death_register(*s, RegisterOrder::by_death));
}

// The hand-made line holds the copies the sample above has not: the branch founder 二郎, divorced
// in his new house (11), is entered by his record 7; さく, repeated by her remarriage (14), by her
// record 12; the heir 一郎 by his head record 8 and its death, not by his first record 3; the bride
// よね by her own record 9, not by the natal 18. Record 7 stands in house 2.
TEST(RegisterOfTheLine, EntersEachDeadPersonOnceByTheRecordOfTheirOwnPlace) {
  const auto s = make_line_store();
  EXPECT_EQ(death_register(*s, RegisterOrder::by_death),
            (std::vector<int32_t>{2, 1, 6, 10, 16, 17, 8, 4, 9, 7, 13, 12, 15}));
  EXPECT_EQ(death_register(*s, RegisterOrder::by_house),
            (std::vector<int32_t>{2, 1, 6, 10, 8, 4, 9, 7, 13, 12, 15, 16, 17}));
}

TEST_F(Register, HouseLabelNamesTheCurrentHead) {
  EXPECT_EQ(u(house_label(*s, 1)), "山田一郎家");
  EXPECT_EQ(u(house_label(*s, 3)), "山田三郎家");
  EXPECT_EQ(house_label(*s, 4), "");  // not in use
}

TEST_F(Register, EraDates) {
  struct Case {
    TDateTime date;
    const char* text;
  };
  const Case cases[] = {
      {ymd(1988, 12, 31), "昭和63年12月31日"},
      {ymd(1989, 1, 7), "平成1年1月7日"},  // the table knows first years only
      {ymd(2018, 12, 31), "平成30年12月31日"},
      {ymd(2019, 1, 1), "令和1年1月1日"},
      {ymd(2021, 4, 5), "令和3年4月5日"},
      {ymd(1390, 6, 1), "明徳1年6月1日"},  // the table's first era
      {ymd(1389, 12, 31), "不明"},
  };
  for (const Case& c : cases) EXPECT_EQ(u(wareki_date(s->dict, c.date)), c.text) << iso_date(c.date);

  // Only the first 68 entries count, whatever the file holds beyond them.
  s->dict.EraNames[69] = sj("新元");
  s->dict.EraStartYears[69] = 2020;
  EXPECT_EQ(u(wareki_date(s->dict, ymd(2021, 4, 5))), "令和3年4月5日");

  // An entry the file left empty has first year 0: the search stops there, with no name.
  s->dict.EraNames[68].clear();
  s->dict.EraStartYears[68] = 0;
  const EraYear e = era_of_year(s->dict, 2021);
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.name, "");
  EXPECT_EQ(e.year, 2022);
}

struct Expected {
  TDateTime date;
  int32_t person;
  const char* memorial;
};

void expect_memorials(const std::vector<Memorial>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(iso_date(got[i].date), iso_date(want[i].date)) << i;
    EXPECT_EQ(got[i].person, want[i].person) << i;
    EXPECT_EQ(memorial_kinds()[static_cast<std::size_t>(got[i].kind)].name, want[i].memorial) << i;
  }
}

TEST(Memorials, TheNineServicesOfAYearByDateThenPerson) {
  auto s = make_store(100, 5);
  const TDateTime deaths[] = {
      ymd(2021, 6, 1),  ymd(2020, 12, 31), ymd(2016, 2, 29), ymd(2010, 3, 1), ymd(2006, 1, 15), ymd(2000, 1, 15),
      ymd(1996, 7, 7),  ymd(1990, 5, 1),   ymd(1973, 9, 9),  ymd(2022, 3, 3), ymd(2019, 1, 1),  ymd(1972, 9, 9),
  };
  std::vector<int32_t> persons;
  for (const TDateTime d : deaths) {
    s->Persons[s->PersonCount].death = d;
    persons.push_back(s->PersonCount++);
  }
  std::reverse(persons.begin(), persons.end());  // the order given does not matter

  expect_memorials(memorials_of_year(*s, persons, 2022), {
                                                             {ymd(2022, 1, 15), 5, "十七回忌"},
                                                             {ymd(2022, 1, 15), 6, "二十三回忌"},
                                                             {ymd(2022, 2, 28), 3, "七回忌"},
                                                             {ymd(2022, 3, 1), 4, "十三回忌"},
                                                             {ymd(2022, 5, 1), 8, "三十三回忌"},
                                                             {ymd(2022, 6, 1), 1, "一周忌"},
                                                             {ymd(2022, 7, 7), 7, "二十七回忌"},
                                                             {ymd(2022, 9, 9), 9, "五十回忌"},
                                                             {ymd(2022, 12, 31), 2, "三回忌"},
                                                         });
  // 29 February stays in a leap year.
  expect_memorials(memorials_of_year(*s, persons, 2048),
                   {{ymd(2048, 2, 29), 3, "三十三回忌"}, {ymd(2048, 3, 3), 10, "二十七回忌"}});
  expect_memorials(memorials_of_year(*s, persons, 1900), {});
}

TEST_F(Register, CsvFilesByteForByte) {
  const TempDir dir("register");
  const std::vector<int32_t> persons = death_register(*s, RegisterOrder::by_death);
  const WriteResult reg = write_register_csv(*s, persons, dir.path() / "register.csv");
  ASSERT_TRUE(reg.ok) << reg.message;
  EXPECT_EQ(read_all(dir.path() / "register.csv"), read_all(fs::path(DUZ_FIXTURES) / "register.csv"));

  const WriteResult mem =
      write_memorial_csv(*s, memorials_of_year(*s, persons, 2022), sj("東京都中野区"), dir.path() / "memorial.csv");
  ASSERT_TRUE(mem.ok) << mem.message;
  EXPECT_EQ(read_all(dir.path() / "memorial.csv"), read_all(fs::path(DUZ_FIXTURES) / "memorial.csv"));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"memorial.csv", "register.csv"}));
}

TEST_F(Register, AFailedWriteLeavesNothingBehind) {
  const TempDir dir("register");
  const std::vector<int32_t> persons = death_register(*s, RegisterOrder::by_death);

  // The rename fails when the name is taken by a folder: the written temporary must go.
  fs::create_directory(dir.path() / "taken.csv");
  const WriteResult taken = write_register_csv(*s, persons, dir.path() / "taken.csv");
  EXPECT_FALSE(taken.ok);
  EXPECT_NE(taken.message.find("taken.csv"), std::string::npos) << taken.message;
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"taken.csv"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "taken.csv"));

  const WriteResult missing = write_memorial_csv(*s, {}, "", dir.path() / "no" / "memorial.csv");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("memorial.csv"), std::string::npos) << missing.message;

  EXPECT_EQ(entries(dir), (std::vector<std::string>{"taken.csv"}));
}

// On a generated sample no person is entered twice: two entered records of the same sex, birth and
// death that share the given name (one person seen from two houses or blocks) or the house and
// relation (a copy renamed by a natal link of its own) would be one person. And every deceased
// person is entered by the record of the house the person ended in: an heir by the record heading
// the next block, a branch founder by the first generation of the new house, a spouse linked to a
// natal record by the spouse's own record. A founder's wife who remarried is repeated in a later
// block, where the repeat keeps its "々" and shares her natal link: she is still entered once, by
// her first record.
TEST(RegisterOfASample, EachPersonOnceByTheRecordOfTheirOwnPlace) {
  auto s = make_store(600'000, 5'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "40"}, {Box::StartYear, "1700"}});
  FixedClock clock(s->Today, 5);
  RunHost host;
  create_sample(*s, host, boxes, clock);

  const std::vector<int32_t> persons = death_register(*s, RegisterOrder::by_death);
  std::set<std::tuple<Sex, TDateTime, TDateTime, std::string>> by_name, by_place;
  for (const int32_t p : persons) {
    const TDateRec2& r = s->Persons[p];
    ASSERT_LE(r.death, s->Today);
    EXPECT_TRUE(by_name.emplace(r.sex, r.birth, r.death, r.name.str()).second) << "person " << p;
    EXPECT_TRUE(by_place.emplace(r.sex, r.birth, r.death, std::to_string(r.house) + r.relation.str()).second)
        << "person " << p;
  }

  const std::set<int32_t> entered(persons.begin(), persons.end());
  int32_t heads = 0, founders = 0, spouses = 0, repeats = 0;
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const TDateRec2& r = s->Persons[i];
    if (r.death > s->Today || u(r.remark) == "離別") continue;
    const std::string relation = u(r.relation);
    if (u(r.name) == "々") {
      if (relation == "初代の妻" && r.natal_person > 0) {
        ++repeats;
        EXPECT_FALSE(entered.count(i)) << "repeat record " << i;
      }
      continue;
    }
    const bool founder = relation == "初代" && r.house != r.home_house;
    const bool head = relation.ends_with("代目");
    const bool spouse = r.natal_person > 0;
    if (!founder && !head && !spouse) continue;
    heads += head;
    founders += founder;
    spouses += spouse;
    EXPECT_TRUE(entered.count(i)) << "record " << i << " " << relation;
  }
  EXPECT_GT(heads, 100);
  EXPECT_GT(founders, 100);
  EXPECT_GT(spouses, 100);
  EXPECT_GT(repeats, 0);
}

}  // namespace
