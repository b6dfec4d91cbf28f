#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <set>

#include "dict_fixture.h"
#include "population/dictionaries.h"
#include "population/era.h"
#include "population/limits.h"

using namespace duz;
using duz::test::TempDict;

namespace {
std::unique_ptr<Dictionaries> load(TempDict& t, LoadResult* result = nullptr) {
  auto d = std::make_unique<Dictionaries>();
  LoadResult r = load_data(*d, t.write());
  if (result) *result = r;
  else EXPECT_TRUE(r.ok) << r.message;
  return d;
}
std::string u(std::string_view s) { return utf8(s); }
}  // namespace

TEST(Toridasi, Fields) {
  std::string r = "old";
  toridasi("a,b,", 2, r);
  EXPECT_EQ(r, "b");
  toridasi("a,b,", 1, r);
  EXPECT_EQ(r, "a");
  r = "old";
  toridasi("a,b,", 3, r);
  EXPECT_EQ(r, "old");
  toridasi(",,x,", 2, r);
  EXPECT_EQ(r, "");
  toridasi(sj("1,明治,1868,"), 2, r);
  EXPECT_EQ(u(r), "明治");
}

TEST(SplitLines, LineEnds) {
  EXPECT_EQ(split_lines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_lines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\nb\rc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(split_lines("").empty());
}

TEST(LoadData, SingleColumnFiles) {
  TempDict t;
  t.lines(20) = {"中野,北", "", "あいうえおかき"};
  auto d = load(t);
  EXPECT_EQ(d->DictCount[1], 3);
  EXPECT_EQ(d->SurnameAvailable, 3);
  EXPECT_EQ(u(d->Surnames[0]), "佐藤");
  EXPECT_EQ(u(d->Surnames[2]), "高橋");
  EXPECT_EQ(d->DictCount[20], 3);
  EXPECT_EQ(u(d->TownNames[0]), "中野,北");  // the whole line, comma included
  EXPECT_TRUE(d->TownNames[1].empty());       // an empty line is a counted, empty entry
  EXPECT_EQ(u(d->TownNames[2]), "あいうえお");  // cut to 10 bytes
  EXPECT_EQ(u(d->FemaleNamesOld[1]), "春子");
  EXPECT_EQ(d->DictCount[8], 3);
}

TEST(LoadData, WeightsStoreEntriesWeightTimes) {
  TempDict t;
  t.lines(9) = {"光,3", "徳,0", "清,-2", "雲,1,extra", "", "松院,2"};
  auto d = load(t);
  EXPECT_EQ(d->DictCount[9], 6);
  const auto& p = d->KaimyouParts[9];
  for (int j : {1, 2, 3}) EXPECT_EQ(u(p[static_cast<std::size_t>(j)]), "光");
  EXPECT_EQ(u(p[4]), "雲");
  EXPECT_EQ(u(p[5]), "松");  // cut to one double-byte character
  EXPECT_EQ(u(p[6]), "松");
  EXPECT_EQ(d->DictCount[10], 9);
}

TEST(LoadData, EraFile) {
  TempDict t;
  auto d = load(t);
  EXPECT_EQ(d->DictCount[19], 3);
  EXPECT_EQ(u(d->EraNames[1]), "明治");
  EXPECT_EQ(d->EraStartYears[1], 1868);
  EXPECT_EQ(d->EraStartYears[3], 1926);
  EXPECT_TRUE(d->EraNames[4].empty());
}

TEST(LoadData, NumeralsAndOrdinals) {
  TempDict t;
  auto d = load(t);
  struct Case {
    int n;
    const char* text;
  } numerals[] = {{0, "〇"},      {1, "一"},      {10, "十"},     {11, "十一"},   {19, "十九"},  {20, "二十"},
                  {21, "二十一"}, {99, "九十九"}, {100, "百"},    {101, "百一"},  {110, "百十"}, {119, "百十九"},
                  {120, "百二十"}};
  for (const Case& c : numerals) EXPECT_EQ(u(d->KanjiNumerals[static_cast<std::size_t>(c.n)]), c.text) << c.n;
  EXPECT_EQ(u(d->SonOrdinals[1]), "長男");
  EXPECT_EQ(u(d->SonOrdinals[2]), "次男");
  EXPECT_EQ(u(d->SonOrdinals[3]), "三男");
  EXPECT_EQ(u(d->SonOrdinals[27]), "二十七男");
  EXPECT_EQ(u(d->DaughterOrdinals[1]), "長女");
  EXPECT_EQ(u(d->DaughterOrdinals[12]), "十二女");
}

TEST(LoadData, LongFilesAreCutToTheirTables) {
  TempDict t;
  t.lines(8).assign(60, "東京都");
  t.lines(2).assign(1500, "太郎");
  t.lines(11).assign(1200, "華,9");  // 1 000 lines read, 8 000 entries kept
  auto d = load(t);
  EXPECT_EQ(d->DictCount[8], 47);
  EXPECT_EQ(d->DictCount[2], 1000);
  EXPECT_EQ(d->DictCount[11], 8000);
}

TEST(LoadData, Failures) {
  {
    TempDict t;
    t.omit(5);
    LoadResult r;
    auto d = load(t, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.file.filename().string(), "名前女若年.csv");
    EXPECT_NE(r.message.find("名前女若年.csv"), std::string::npos);
    EXPECT_EQ(d->DictCount[4], 3);  // files before the failure were read
    EXPECT_EQ(d->DictCount[6], 0);  // the rest were not
    EXPECT_EQ(d->SurnameAvailable, 0);
  }
  {
    TempDict t;
    t.lines(13) = {"光,2", "徳,x"};
    LoadResult r;
    load(t, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.file.filename().string(), "男子成人.csv");
    EXPECT_NE(r.message.find("2 行目"), std::string::npos);
  }
  {
    TempDict t;
    t.lines(14) = {"光"};  // a character without a weight
    LoadResult r;
    load(t, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 1);
  }
  {
    TempDict t;
    t.lines(19) = {"1,明治,1868", "2,大正,19l2"};
    LoadResult r;
    load(t, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.file.filename().string(), "年号TB.csv");
    EXPECT_EQ(r.line, 2);
  }
}

// An era begins in a year the program writes, 1 … 9999: a year beyond them is refused with the era
// file and its line named; the bounds themselves are taken and give the era years of the register.
TEST(LoadData, EraYearsLieWithinTheYearsWritten) {
  const struct Case {
    const char* year;
    bool taken;
  } cases[] = {
      {"-2147483648", false}, {"2147483647", false}, {"0", false}, {"-1", false}, {"-645", false},
      {"10000", false},       {"1", true},           {"9999", true}, {"+0645", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    TempDict t;
    // Entry 68 is the latest era searched; the entries before it are all sound.
    t.lines(19).assign(67, "1,明治,1868");
    t.lines(19).push_back(std::string("68,令和,") + c.year);
    LoadResult r;
    auto d = load(t, &r);
    if (c.taken) {
      ASSERT_TRUE(r.ok) << r.message;
      const int32_t first = d->EraStartYears[68];
      EXPECT_EQ(first, std::stoi(c.year));
      const EraYear e = era_of_year(*d, kLastYear);
      EXPECT_TRUE(e.found);
      EXPECT_EQ(u(e.name), "令和");
      EXPECT_EQ(e.year, kLastYear - first + 1);
      EXPECT_EQ(era_of_year(*d, first).year, 1);
      continue;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.file, t.dir() / "俗名" / "年号TB.csv");
    EXPECT_EQ(r.line, 68);
    EXPECT_NE(r.message.find("年号TB.csv"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("68 行目"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(std::string(c.year) + " は 1 から 9999 までの西暦年ではありません"), std::string::npos)
        << r.message;
    EXPECT_EQ(d->SurnameAvailable, 0);  // the steps after the era lines did not run
  }
}

// Files a careless user or a hostile folder puts in a dictionary's place: each is refused with
// the file named (and its line, where a line is at fault), in one line of text, and nothing after
// it is read.
TEST(LoadData, BadFilesAreRefusedWithTheFileNamed) {
  namespace fs = std::filesystem;
  using namespace std::string_view_literals;
  using Change = std::function<void(const fs::path&)>;
  const Change keep = [](const fs::path&) {};
  const struct Case {
    const char* what;
    int d;
    std::optional<std::string_view> raw;  // the file's bytes, or its usual lines
    Change change;    // done to the file once the folder is written
    int line;
    const char* says;
  } cases[] = {
      {"folder", 18, std::nullopt, [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, 0, "フォルダです"},
      {"fifo", 1, std::nullopt, [](const fs::path& f) { fs::remove(f); ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, 0,
       "通常のファイルではありません"},
      {"endless device", 3, std::nullopt, [](const fs::path& f) { fs::remove(f); fs::create_symlink("/dev/zero", f); }, 0,
       "通常のファイルではありません"},
      {"too large", 20, std::nullopt, [](const fs::path& f) { fs::resize_file(f, (16u << 20) + 1); }, 0, "大きすぎます"},
      {"missing", 7, std::nullopt, [](const fs::path& f) { fs::remove(f); }, 0, "No such file or directory"},
      {"empty", 2, ""sv, keep, 0, "項目がありません"},
      {"blank lines only", 20, "\r\n\r\n"sv, keep, 0, "項目がありません"},
      {"no positive weight", 12, "\x8C\xF5,0\r\n\x93\xBF,-2\r\n"sv, keep, 0, "項目がありません"},
      {"no era", 19, ""sv, keep, 0, "項目がありません"},
      {"byte-order mark", 1, "\xEF\xBB\xBF\x8D\xB2\x93\xA1\r\n"sv, keep, 1, "バイト順マーク"},
      {"UTF-8", 4, "ok\r\n一郎\r\n"sv, keep, 2, "UTF-8 のテキストです"},
      {"half a character", 5, "\x8D\xB2\r\n\x8D"sv, keep, 2, "Shift-JIS のテキストではありません"},
      {"NUL", 6, "ok\r\na\0b"sv, keep, 2, "制御文字"},
      {"escape", 9, "\x1B[2J,3\r\n"sv, keep, 1, "制御文字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDict t;
    const fs::path file = t.dir() / (std::string(dict_relative_name(c.d)) + ".csv");
    if (c.raw) t.raw(c.d, std::string(*c.raw));
    t.write();
    c.change(file);
    auto d = std::make_unique<Dictionaries>();
    const LoadResult r = load_data(*d, t.dir());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.file, file);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.message.find(file.string()), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_EQ(d->SurnameAvailable, 0);  // the steps after the files did not run
  }
}

// The message about a bad weight shows a short cut of it, whatever its length.
TEST(LoadData, AnOffendingFieldIsShownCut) {
  TempDict t;
  t.raw(13, sj("光,") + std::string(1'000'000, '9') + "x\r\n");
  LoadResult r;
  load(t, &r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 1);
  EXPECT_LT(r.message.size(), 300u) << r.message.substr(0, 300);
  EXPECT_NE(r.message.find("999…"), std::string::npos) << r.message;
}

// The dictionary sources kept with the program are UTF-8: pointing the loader at them says so.
TEST(LoadData, TheSourceFolderGetsAHint) {
  auto d = std::make_unique<Dictionaries>();
  const LoadResult r = load_data(*d, DUZ_SOURCE_DATA);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.file.filename().string(), "苗字.csv");
  EXPECT_EQ(r.line, 1);
  EXPECT_NE(r.message.find("辞書のソース"), std::string::npos) << r.message;
}

// The dictionaries the program ships, as the build writes them.
TEST(ShippedDictionaries, LoadAndFitTheirRules) {
  auto d = std::make_unique<Dictionaries>();
  const LoadResult r = load_data(*d, DUZ_DICT_DIR);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GE(d->SurnameAvailable, 900);
  EXPECT_EQ(d->DictCount[8], 47);
  for (int g = 2; g <= 7; ++g) {
    EXPECT_GE(d->DictCount[g], 100) << g;
    std::set<std::string_view> names;
    for (int32_t k = 0; k < d->DictCount[g]; ++k) names.insert(d->given_names(g)[k].view());
    EXPECT_EQ(static_cast<int32_t>(names.size()), d->DictCount[g]) << "duplicate given name in file " << g;
  }
  for (int f = 9; f <= 18; ++f) {
    std::set<std::string_view> distinct;
    for (int32_t j = 1; j <= d->DictCount[f]; ++j) {
      EXPECT_EQ(d->KaimyouParts[static_cast<std::size_t>(f)][static_cast<std::size_t>(j)].size(), 2u);
      distinct.insert(d->KaimyouParts[static_cast<std::size_t>(f)][static_cast<std::size_t>(j)].view());
    }
    EXPECT_GE(distinct.size(), 8u) << f;
  }
  ASSERT_GE(d->DictCount[19], 68);
  EXPECT_EQ(u(d->EraNames[1]), "明徳");
  EXPECT_EQ(d->EraStartYears[1], 1390);
  EXPECT_EQ(u(d->EraNames[68]), "令和");
  EXPECT_EQ(d->EraStartYears[68], 2019);
  for (int k = 2; k <= 68; ++k) EXPECT_LT(d->EraStartYears[static_cast<std::size_t>(k - 1)], d->EraStartYears[static_cast<std::size_t>(k)]);
  EXPECT_GE(d->DictCount[20], 200);
}
