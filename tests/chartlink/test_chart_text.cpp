// The house chart text: the worked example byte for byte, the size limit, the full-width
// conversion, and the whole document against the walks written as plain scans over the tables.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chartlink/chart_text.h"
#include "gen_fixture.h"
#include "generation/branches.h"
#include "generation/run.h"
#include "platform/sjis.h"
#include "platform/zenkaku.h"
#include "population/store.h"
#include "scan_reference.h"

using namespace duz;
using namespace duz::test;

namespace {

// Turns a UTF-8 text with LF ends into the document's bytes, Shift-JIS with CR LF. getline drops
// each LF and gives no extra line after the last one, so the text must end in LF just as the
// document ends in CR LF.
std::string sjis_lines(const std::string& utf8_text) {
  std::istringstream in(utf8_text);
  std::string out, l;
  while (std::getline(in, l)) out += sj(l) + "\r\n";
  return out;
}

// Splits a document at CR LF and converts each piece back to UTF-8; blank lines stay as empty
// strings, so positions count exactly. Every line has to end in CR LF: without the last one, find
// gives npos, e + 2 wraps to 1 and the loop starts over.
std::vector<std::string> lines_of(const std::string& doc) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < doc.size()) {
    const std::size_t e = doc.find("\r\n", at);
    v.push_back(u(doc.substr(at, e - at)));
    at = e + 2;
  }
  return v;
}

// Era table of 68 entries in ascending order with 文久 1861 and 明治 1868 among them.
void fill_eras(Store& s) {
  // Index 0 is left alone because the table counts from 1. The filler years 1001 to 1068 are
  // overwritten from 61 up, and 1060 before 1861 keeps the whole table ascending.
  for (std::size_t k = 1; k <= 68; ++k) {
    s.dict.EraNames[k] = sj("古" + std::to_string(k));
    s.dict.EraStartYears[k] = static_cast<int32_t>(1000 + k);
  }
  const char* names[] = {"文久", "明治", "大正", "昭和", "平成", "令和", "未来", "遠未来"};
  const int32_t years[] = {1861, 1868, 1912, 1926, 1989, 2019, 3000, 3001};
  for (std::size_t i = 0; i < 8; ++i) {
    // Ascending start years matter because ScanChart::kojinn searches down from 68 and takes the
    // first era that has begun. A death in 1862 stops at entry 61, 文久, as year 1862 - 1861 + 1 =
    // 2.
    s.dict.EraNames[61 + i] = sj(names[i]);
    s.dict.EraStartYears[61 + i] = years[i];
  }
}

// Fills the plain fields of record i and makes the house its home house too. Links to other houses
// are not set here; a test adds them through the returned reference.
TDateRec2& person(Store& s, int32_t i, int32_t house, const char* name, const char* relation, const char* remark,
                  TDateTime birth, TDateTime death, int32_t age, const char* kaimyou) {
  TDateRec2& p = s.Persons[i];
  p.house = p.home_house = house;
  p.name = sj(name);
  p.relation = sj(relation);
  p.remark = sj(remark);
  p.birth = birth;
  p.death = death;
  p.death_age = age;
  p.kaimyou = sj(kaimyou);
  return p;
}

// A branch_count of 0 marks the house as already counted, whereas -1 stands for not yet counted.
// The main house defaults to 0, a founding house.
TDateRec& house(Store& s, int32_t h, const char* surname, int32_t holder, std::vector<int32_t> starts,
                int32_t main = 0) {
  TDateRec& x = s.Houses[static_cast<std::size_t>(h)];
  x.surname = sj(surname);
  x.name_holder = holder;
  x.block_starts = std::move(starts);
  x.main_house = main;
  x.branch_count = 0;
  return x;
}

// Each record of the block, 23, 25 or 24, is 15 lines long: the code, the house, its main house, a
// text, the position, the level and nine more. 太郎 comes twice, first in the 25 record as the name
// holder at 0.5, then as a listed member at 1.
const char* kWorkedExample = R"(data
2
23
2
0
山田太郎氏
0
0
〇〇
平成
0
0
0
0
〇〇
山田太郎家
-1
25
2
0
先祖
0.5
0
浄覚信士
文久
2
9
2
61
初代
先祖
3
24
2
0
太郎
1
0
浄覚信士
文久
2
9
2
61
初代
先祖
3
24
2
0
花子
1.5
0
妙花信女
明治
3
11
20
64
初代の妻
先祖
4
endofdata
endofjikka
endoftotugi
29
太郎
1801
1862
2
3
29
花子
1806
1870
2
4
endofsibou
)";

}  // namespace

TEST(ChartText, WorkedExampleByteForByte) {
  Store s(20, 5);
  fill_eras(s);
  s.Today = encode_date(2026, 12, 30);
  // PersonCount is one past the last person, so 5 stands for records 1 to 4, while HouseCount is
  // the last house itself.
  s.PersonCount = 5;
  s.HouseCount = 2;
  // House 1 is there to be left out: it is no relative of house 2, so neither it nor its two
  // persons may show in the document.
  house(s, 1, "鈴木", 1, {1});
  person(s, 1, 1, "一郎", "初代", "先祖", encode_date(1790, 1, 1), encode_date(1850, 1, 1), 60, "某");
  person(s, 2, 1, "春子", "初代の妻", "先祖", encode_date(1795, 1, 1), encode_date(1855, 1, 1), 60, "某");
  house(s, 2, "山田", 3, {3});
  person(s, 3, 2, "太郎", "初代", "先祖", encode_date(1801, 4, 1), encode_date(1862, 9, 2), 61, "浄覚信士");
  person(s, 4, 2, "花子", "初代の妻", "先祖", encode_date(1806, 5, 5), encode_date(1870, 11, 20), 64, "妙花信女");

  const ChartText t = build_chart_text(s, 2);
  EXPECT_EQ(t.status, ChartText::Status::ready);
  // One 23 record, three person records (the 25 and two 24s) and the constant 1 make 5. A founding
  // house without branches adds nothing more.
  EXPECT_EQ(t.element_count, 5);
  EXPECT_EQ(t.document, sjis_lines(kWorkedExample));
}

// The chart program reads by line position: links, markers, the alive suffix, the signs that mark
// linked persons, and full-width texts, in a line of three houses.
TEST(ChartText, LinksMarkersAndSignsInALineOfHouses) {
  Store s(40, 10);
  fill_eras(s);
  s.Today = encode_date(2026, 12, 30);
  s.HouseCount = 4;
  s.PersonCount = 12;
  // 1 founding, 2 and 3 branches of 1, 4 a branch of 2.
  house(s, 1, "山田", 1, {1}).category = sj("1-1");
  house(s, 2, "山田", 4, {4}, 1).phone = sj("012-345-6789");
  house(s, 3, "山田", 7, {7}, 1).address2 = sj("中町1");
  house(s, 4, "山田", 9, {9}, 2);
  person(s, 1, 1, "太郎", "初代", "先祖", encode_date(1800, 1, 1), encode_date(1860, 1, 1), 60, "甲");
  person(s, 2, 1, "Bob", "太郎の長男", "家族", encode_date(1830, 1, 1), encode_date(1890, 1, 1), 60, "乙");
  // Came from house 4 (a branch house): a 26 about house 2, then 27 about 4; house 4 has no branches.
  TDateRec2& wife = person(s, 3, 1, "花子", "太郎の妻", "他家から", encode_date(1805, 1, 1),
                           encode_date(2030, 5, 6), 80, "丙");
  wife.natal_house = 4;
  wife.natal_person = 10;
  person(s, 4, 2, "次郎", "初代", "先祖", encode_date(1830, 1, 1), encode_date(1890, 1, 1), 60, "丁");
  person(s, 5, 2, "ｶﾞｸ", "次郎の妻", "", encode_date(1835, 1, 1), encode_date(1895, 1, 1), 60, "戊");
  // Went to house 1 (a founding house): only a 27, then 28 for each of its branch houses 2 and 3.
  person(s, 6, 2, "春子", "次郎の長女", "他家へ嫁ぐ", encode_date(1856, 1, 1), encode_date(1920, 3, 4), 64, "己")
      .went_to = 1;
  person(s, 7, 3, "三郎", "初代", "先祖", encode_date(1832, 1, 1), encode_date(1892, 1, 1), 60, "庚");
  // The name 々 keeps this person out of the listed members.
  person(s, 8, 3, "々", "", "", 0, 0, 0, "");
  // The remark 独立 keeps 四郎 out of the member records, but as name holder he is still written in
  // the 25 record of house 4.
  person(s, 9, 4, "四郎", "初代", "独立", encode_date(1860, 1, 1), encode_date(1920, 1, 1), 60, "辛");
  person(s, 10, 4, "夏子", "四郎の長女", "", encode_date(1806, 1, 1), encode_date(1870, 1, 1), 64, "壬");
  person(s, 11, 4, "秋子", "四郎の次女", "", encode_date(1807, 1, 1), encode_date(1871, 1, 1), 64, "癸");

  const ChartText t = build_chart_text(s, 1);
  const std::vector<std::string> l = lines_of(t.document);
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0], "data");
  EXPECT_EQ(l[1], "1");
  EXPECT_EQ(l[2], "23");
  // Branch houses depth first, each before its own branches: 1, 2, 4, 3.
  std::vector<std::string> order;
  // Records start at index 2, after "data" and the house number, and each is 15 lines, so every
  // step lands on a code. The level is the sixth line of a 23 record, at i + 5.
  for (std::size_t i = 2; i + 5 < l.size() && l[i] != "endofdata"; i += 15) {
    if (l[i] == "23") order.push_back(l[i + 1] + "@" + l[i + 5]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1@0", "2@1", "4@2", "3@1"}));
  // The build leaves its depths and marks in the store. Only houses reached as branches are
  // marked; the root keeps 0.
  EXPECT_EQ(s.Houses[4].branch_depth, 2);
  EXPECT_EQ(s.Houses[3].chart_mark, 1);
  EXPECT_EQ(s.Houses[1].chart_mark, 0);
  EXPECT_EQ(t.max_depth, 2);

  // Compares whole lines and returns l.size() when nothing matches, so a result has to be checked
  // before it is used as an index.
  auto find = [&](const std::string& what, std::size_t from = 0) {
    for (std::size_t i = from; i < l.size(); ++i)
      if (l[i] == what) return i;
    return l.size();
  };
  // The wife dies after Today: the alive suffix; her natal link makes her death month negative.
  const std::size_t k = find("丙(生前)");
  ASSERT_LT(k, l.size());
  // 令和 began in 2019, so 2030 is year 2030 - 2019 + 1 = 12. The year stays positive because she
  // has no went_to.
  EXPECT_EQ(l[k + 1], "令和");
  EXPECT_EQ(l[k + 2], "12");
  EXPECT_EQ(l[k + 3], "-5");
  // The daughter who went to house 1: a negative era year.
  const std::size_t d = find("己");
  ASSERT_LT(d, l.size());
  // 大正 began in 1912, so 1920 is year 9, negated for the went_to link. The month stays positive
  // without a natal house.
  EXPECT_EQ(l[d + 1], "大正");
  EXPECT_EQ(l[d + 2], "-9");
  EXPECT_EQ(l[d + 3], "3");
  // Half-width names are written full-width in the member record, and stay as stored elsewhere.
  EXPECT_LT(find("ガク"), l.size());
  EXPECT_LT(find("Ｂｏｂ"), find("endofdata"));
  EXPECT_EQ(find("Bob"), l.size());

  // Sections of house 1: natal house 4 is a branch house, so 26 (its main house 2) before 27.
  const std::size_t jikka = find("endofdata");
  EXPECT_EQ(l[jikka + 1], "26");
  EXPECT_EQ(l[jikka + 2], "3");
  EXPECT_EQ(l[jikka + 3], "[本家]      太郎の妻花子の実家の本家");
  EXPECT_EQ(l[jikka + 4], "山田次郎家");
  EXPECT_EQ(l[jikka + 9], "27");
  EXPECT_EQ(l[jikka + 11], "   [実家]   太郎の妻花子の実家");
  EXPECT_EQ(l[jikka + 17], "endofjikka");
  EXPECT_EQ(l[jikka + 18], "endoftotugi");  // nobody of house 1 went away
  // The 29 records: listed members sorted by birth.
  const std::size_t sib = jikka + 19;
  EXPECT_EQ(l[sib], "29");
  EXPECT_EQ(l[sib + 1], "太郎");
  EXPECT_EQ(l[sib + 7], "花子");
  EXPECT_EQ(l[sib + 13], "Ｂｏｂ");
  EXPECT_EQ(l[sib + 18], "endofsibou");
  EXPECT_EQ(sib + 19, l.size());

  // House 2's went-to entry in its block, and the went-to section of house 2.
  const ChartText t2 = build_chart_text(s, 2);
  const std::vector<std::string> m = lines_of(t2.document);
  // The second line repeats the house asked for, while the first 23 record belongs to the root
  // found by climbing its main houses, here house 1.
  EXPECT_EQ(m[1], "2");
  EXPECT_EQ(m[3], "1");  // the root comes first
  std::size_t e = 0;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i] == "-888") e = i;
  // Without a match e stays 0, and e - 3 would wrap round to a huge index.
  ASSERT_GT(e, 0u);
  // Line 7 starts with the relation of the natal record, which a went-away person does not have.
  EXPECT_EQ(m[e - 3], "春子の嫁ぎ先");
  EXPECT_EQ(m[e - 2], "区分1-1");
  std::size_t tot = 0;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i] == "endofjikka") tot = i;
  // House 1 is a founding house, so no 26 comes first. The 28 records cover all its branches,
  // house 2 included, although that is the house being exported: 27 at +1, then 28 at +9 and +17.
  EXPECT_EQ(m[tot + 1], "27");
  EXPECT_EQ(m[tot + 3], "   [嫁先]   次郎の長女春子の嫁先");
  EXPECT_EQ(m[tot + 9], "28");
  EXPECT_EQ(m[tot + 11], "      [分家]次郎の長女春子の嫁先の分家");
  EXPECT_EQ(m[tot + 17], "28");
  EXPECT_EQ(m[tot + 18], "6");
  EXPECT_EQ(m[tot + 20], "山田三郎家");
  EXPECT_EQ(m[tot + 25], "endoftotugi");
}

// A founding house with n listed members and nothing else has n + 3 elements; 29 990 is refused.
TEST(ChartText, RefusedFromTheElementLimit) {
  for (const int32_t count : {kChartElementLimit - 1, kChartElementLimit}) {
    // The 3 are the house record, the 25 record of the name holder and the constant 1.
    const int32_t members = count - 3;
    Store s(members + 10, 3);
    fill_eras(s);
    s.Today = encode_date(2026, 12, 30);
    s.HouseCount = 1;
    s.PersonCount = members + 1;
    house(s, 1, "山田", 1, {1});
    for (int32_t p = 1; p <= members; ++p) {
      person(s, p, 1, "太郎", "初代", "先祖", encode_date(1800, 1, 1), encode_date(1860, 1, 1), 60, "甲");
    }
    const ChartText t = build_chart_text(s, 1);
    EXPECT_EQ(t.element_count, count);
    EXPECT_EQ(t.status, count < kChartElementLimit ? ChartText::Status::ready : ChartText::Status::too_large);
    // Even a refused chart carries its document; only the status tells the two apart.
    EXPECT_FALSE(t.document.empty());
  }
}

TEST(ChartText, HouseNotInUseBuildsNothing) {
  Store s(10, 5);
  s.HouseCount = 2;
  // House 3 fits the table, which was made for 5, but lies above HouseCount, so it is the count
  // that decides.
  for (int32_t h : {0, 3, -1}) {
    const ChartText t = build_chart_text(s, h);
    EXPECT_EQ(t.status, ChartText::Status::no_such_house) << h;
    EXPECT_TRUE(t.document.empty());
  }
}

TEST(ChartText, FullWidthConversion) {
  // The cases also fix the edges: a half-width kana and its voicing mark join into one character,
  // text that is already full-width stays, and conversion stops at a NUL. The explicit length 5 is
  // needed to get the bytes after the NUL into the string at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {sj("Abc 12"), sj("Ａｂｃ　１２")},
      {sj("山田Ｘ"), sj("山田Ｘ")},
      {sj("ｶﾞｯｺｳ"), sj("ガッコウ")},
      {sj("(12)山田"), sj("（１２）山田")},
      {sj("~-"), sj("～－")},
      {std::string("AB\0CD", 5), sj("ＡＢ")},
      {sj("山") + "\x93", sj("山") + "\x93"},  // a lead byte cut from its trail byte
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(u(zenkaku(in)), u(want)) << u(in);
}

// ---------------------------------------------------------------------------------------------
// The document as the scans over the whole tables write it.

namespace {

// A plain second writing of the chart, used as the yardstick for build_chart_text. It searches the
// full tables for every question, and its text, position and counts build up in the members, so
// each object is good for one build.
class ScanChart {
 public:
  ScanChart(Store& s) : s_(s) {}

  std::string build(int32_t export_house, int32_t& element_count) {
    // The marks of an earlier build would otherwise be counted below, where every house with
    // chart_mark 1 adds elements.
    for (int32_t h = 1; h <= s_.HouseCount; ++h) H(h).chart_mark = 0;
    ExportHouse = export_house;
    line("data");
    num(ExportHouse);
    // Climbs to the founding house, so the chart covers the whole line whichever house is asked
    // for. This ends only if the main houses form no circle.
    int32_t root = ExportHouse;
    while (H(root).main_house > 0) root = H(root).main_house;
    ChartPos = 0.0;
    H(root).branch_depth = 0;
    HouseRecordCount = PersonRecordCount = 0;
    write_memo(0, root);
    // Only the root's uncounted value is handled here. branch_count is among the fields compared
    // afterwards, so both builds must leave the same value.
    if (H(root).branch_count == -1) make_bunnke_suu(s_, root);
    bunnke_cy_saiki(root);
    line("endofdata");
    // The natal houses come first, then the houses people went to. Each section gets its end
    // marker even when it is empty.
    for (bool natal : {true, false}) {
      for (int32_t p = 1; p <= s_.PersonCount - 1; ++p) {
        const int32_t n = natal ? P(p).natal_house : P(p).went_to;
        if (P(p).house != ExportHouse || n <= 0) continue;
        if (H(n).main_house > 0) rec("26", p, "[本家]      ", natal ? "の実家の本家" : "の嫁先の本家", H(n).main_house);
        rec("27", p, natal ? "   [実家]   " : "   [嫁先]   ", natal ? "の実家" : "の嫁先", n);
        // A linked house can have many branches, so this gives one 28 for each, in ascending house
        // number.
        for (int32_t j = 1; j <= s_.HouseCount; ++j)
          if (H(j).main_house == n) rec("28", p, "      [分家]", natal ? "の実家の分家" : "の嫁先の分家", j);
      }
      line(natal ? "endofjikka" : "endoftotugi");
    }
    std::vector<int32_t> c;
    for (int32_t p = 1; p <= s_.PersonCount - 1; ++p)
      if (P(p).house == ExportHouse && listed(p)) c.push_back(p);
    // The exchange order is part of the result, because equal births do not keep their record
    // order. Births 2, 2, 1 of a, b, c swap a with c and end as c, b, a, where a stable sort would
    // give c, a, b.
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = i + 1; j < c.size(); ++j)
        if (P(c[i]).birth > P(c[j]).birth) std::swap(c[i], c[j]);
    for (int32_t p : c) {
      line("29");
      line(zenkaku(P(p).name.str()));
      num(year_of(P(p).birth));
      num(year_of(P(p).death));
      num(P(p).house);
      num(p);
    }
    line("endofsibou");
    // Every marked house adds 2, and 1 more if some higher-numbered house has it as main house. In
    // the line of houses above, 2, 3 and 4 add 6, and house 2, main house of 4, adds 1.
    element_count = HouseRecordCount + PersonRecordCount + 1;
    for (int32_t h = 1; h <= s_.HouseCount; ++h) {
      if (H(h).chart_mark != 1) continue;
      element_count += 2;
      for (int32_t j = h + 1; j <= s_.HouseCount; ++j) {
        if (H(j).main_house == h) {
          element_count += 1;
          break;
        }
      }
    }
    return out_;
  }

 private:
  TDateRec& H(int32_t h) { return s_.Houses[static_cast<std::size_t>(h)]; }
  TDateRec2& P(int32_t p) { return s_.Persons[p]; }
  void line(const std::string& t) { out_ += t + "\r\n"; }
  void num(int64_t v) { line(std::to_string(v)); }
  void pos() {
    char b[40];
    // %.15g drops trailing zeros, so positions read 0, 0.5, 1 and 1.5 as in the worked example.
    std::snprintf(b, sizeof b, "%.15g", ChartPos);
    line(b);
  }
  bool listed(int32_t p) {
    const std::string r = P(p).remark.str();
    return r != sj("跡取り") && r != sj("分家") && r != sj("独立") && P(p).name.str() != sj("々");
  }
  // The answer comes back through the store's BlockTable, so it is read straight after the call. A
  // negative first becomes record 0, which keeps the index valid.
  int32_t first_member(int32_t x) {
    s_.get_st_ed(x);
    return std::max(0, s_.BlockTable[1].first);
  }
  // The 家 label names the house by its name holder, while the 氏 name below uses the first member
  // of its block; the two can be different persons.
  std::string label(int32_t x) { return zenkaku(H(x).surname.str() + P(H(x).name_holder).name.str()) + sj("家"); }
  std::string fname(int32_t x) { return zenkaku(H(x).surname.str() + P(first_member(x)).name.str()) + sj("氏"); }

  // Writes the nine closing lines that a 25 record and a member's 24 record share, ending with the
  // person's record number.
  void kojinn(int32_t q) {
    const TDateRec2& p = P(q);
    line(p.kaimyou.str() + (p.death > s_.Today ? sj("(生前)") : ""));
    const Ymd d = decode_date(p.death);
    // These values stand when the year lies before every era: the name 不明 and the year counted as
    // if the era had begun in year 0.
    std::string era = sj("不明");
    int32_t ey = d.year + 1;
    for (int k = 68; k >= 1; --k) {
      if (s_.dict.EraStartYears[static_cast<std::size_t>(k)] <= d.year) {
        era = s_.dict.EraNames[static_cast<std::size_t>(k)];
        ey = d.year - s_.dict.EraStartYears[static_cast<std::size_t>(k)] + 1;
        break;
      }
    }
    line(era);
    // The signs are independent: a minus on the year marks someone who went to another house, a
    // minus on the month someone who came from one.
    num(p.went_to > 0 ? -ey : ey);
    num(p.natal_house > 0 ? -d.month : d.month);
    num(d.day);
    num(p.death_age);
    line(p.relation.str());
    line(p.remark.str());
    num(q);
  }

  // Writes a linked house as a 24 record of 15 lines, the same shape as a member. Only the -999
  // (natal) or -888 (went to) in the tenth line tells it from one.
  void entry(int32_t level, int32_t h, int32_t p, bool natal) {
    const int32_t n = natal ? P(p).natal_house : P(p).went_to;
    line("24");
    num(h);
    num(H(h).main_house);
    line(label(n));
    pos();
    num(level);
    // The natal wording uses the person's own relation. The other takes it from the natal record
    // and leaves it out when natal_person is 0.
    if (natal)
      line(P(p).relation.str() + P(p).name.str() + sj("の実家"));
    else
      line((P(p).natal_person ? P(P(p).natal_person).relation.str() : "") + P(p).name.str() + sj("の嫁ぎ先"));
    line(sj("区分") + H(n).category.str());
    line("0");
    line(natal ? "-999" : "-888");
    line("0");
    line(H(n).phone.str());
    line(H(n).address2.str());
    line(fname(n));
    line("-1");
  }

  // Writes one house in a fixed order: the 23 and 25 records, the listed members, the natal links
  // and then the went-to links. ChartPos grows by 0.5 before every record after the first.
  void write_memo(int32_t level, int32_t h) {
    line("23");
    num(h);
    num(H(h).main_house);
    line(fname(h));
    pos();
    num(level);
    line(sj("〇〇"));
    line(sj("平成"));
    for (int i = 0; i < 4; ++i) line("0");
    line(sj("〇〇"));
    line(label(h));
    line("-1");
    ++HouseRecordCount;
    ChartPos += 0.5;
    line("25");
    num(h);
    num(H(h).main_house);
    line(zenkaku(P(first_member(h)).remark.str()));
    pos();
    num(level);
    // The person written is the name holder, although the heading two steps above is the remark of
    // the first member.
    kojinn(H(h).name_holder);
    ++PersonRecordCount;
    for (int32_t p = 1; p <= s_.PersonCount - 1; ++p) {
      if (P(p).house != h || !listed(p)) continue;
      ChartPos += 0.5;
      line("24");
      num(h);
      num(H(h).main_house);
      line(zenkaku(P(p).name.str()));
      pos();
      num(level);
      kojinn(p);
      ++PersonRecordCount;
    }
    for (bool natal : {true, false}) {
      for (int32_t p = 1; p <= s_.PersonCount - 1; ++p) {
        // Links are not filtered by listed(), so a person left out of the member records can still
        // bring in a linked house.
        if (P(p).house != h || (natal ? P(p).natal_house : P(p).went_to) <= 0) continue;
        ChartPos += 0.5;
        entry(level, h, p, natal);
        ++PersonRecordCount;
      }
    }
  }

  // Goes depth first in ascending house number and shares ChartPos across the whole recursion, so
  // a branch starts 1.0 below the last record written, wherever that was.
  void bunnke_cy_saiki(int32_t parent) {
    for (int32_t i = 1; i <= s_.HouseCount; ++i) {
      if (H(i).main_house != parent) continue;
      ChartPos += 1.0;
      // The depth must be set before write_memo, which prints it, and before the recursion, which
      // builds the next level on it.
      H(i).branch_depth = H(parent).branch_depth + 1;
      H(i).chart_mark = 1;
      write_memo(H(i).branch_depth, i);
      bunnke_cy_saiki(i);
    }
  }

  // Writes the 8 lines of a link record. The person's name goes out as stored, while the label and
  // name of the house are full-width.
  void rec(const char* code, int32_t p, const char* marker, const char* suffix, int32_t x) {
    line(code);
    num(p);
    line(sj(marker) + P(p).relation.str() + P(p).name.str() + sj(suffix));
    line(label(x));
    line(H(x).category.str());
    line(H(x).phone.str());
    line(H(x).address2.str());
    line(fname(x));
  }

  Store& s_;
  std::string out_;
  int32_t ExportHouse = 0;
  double ChartPos = 0;
  int32_t HouseRecordCount = 0, PersonRecordCount = 0;
};

// Collects the three house fields a build may change, so that side effects on the store are
// compared as well as the text.
std::vector<int32_t> export_fields(const Store& s) {
  std::vector<int32_t> v;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    v.push_back(s.Houses[static_cast<std::size_t>(h)].branch_depth);
    v.push_back(s.Houses[static_cast<std::size_t>(h)].chart_mark);
    v.push_back(s.Houses[static_cast<std::size_t>(h)].branch_count);
  }
  return v;
}

void restore_houses(Store& s, const std::vector<TDateRec>& houses) {
  for (std::size_t h = 0; h < houses.size(); ++h) s.Houses[h] = houses[h];
}

// Builds the document of every house both ways, each on its own copy of the houses.
void expect_same_as_scan(Store& s, const std::string& what) {
  // Both builds write into the houses, so each starts from this copy; otherwise the second would
  // see the depths, marks and counts left by the first.
  std::vector<TDateRec> houses;
  for (std::size_t h = 0; h < s.Houses.size(); ++h) houses.push_back(s.Houses[h]);
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    restore_houses(s, houses);
    int32_t count = 0;
    const std::string expected = ScanChart(s).build(h, count);
    const std::vector<int32_t> fields = export_fields(s);
    restore_houses(s, houses);
    const ChartText t = build_chart_text(s, h);
    ASSERT_EQ(t.document, expected) << what << " house " << h;
    ASSERT_EQ(t.element_count, count) << what << " house " << h;
    ASSERT_EQ(export_fields(s), fields) << what << " house " << h;
  }
  restore_houses(s, houses);
}

}  // namespace

TEST(ChartText, AgreesWithTheScansOnGeneratedSamples) {
  for (uint64_t seed : {2u, 9u}) {
    auto s = make_store(600'000, 3'000);
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "5"}, {Box::StartYear, "1760"}});
    FixedClock clock(s->Today, seed);
    RunHost host;
    create_sample(*s, host, boxes, clock);
    // Guards against a sample too small to give the comparison much to do.
    ASSERT_GT(s->HouseCount, 30) << seed;
    // Some houses left uncounted, as in a large sample.
    for (int32_t h = 1; h <= s->HouseCount; h += 3) s->Houses[static_cast<std::size_t>(h)].branch_count = -1;
    expect_same_as_scan(*s, "seed " + std::to_string(seed));
  }
}

TEST(ChartText, AgreesWithTheScansOnRandomTables) {
  for (uint64_t seed : {1u, 4u, 7u}) {
    SampleShape shape;
    shape.persons = 400;
    shape.houses = 30;
    auto s = random_store(seed, shape);
    fill_eras(*s);
    std::mt19937 g(static_cast<unsigned>(seed));
    // g() % h gives 0 to h - 1, so a main house always has a lower number than its branch. That
    // rules out circles, on which the climb to the root and the recursion would never end.
    for (int32_t h = 2; h <= s->HouseCount; ++h) {
      // Main houses below each house, some houses founding ones; equal births now and then.
      s->Houses[static_cast<std::size_t>(h)].main_house = g() % 3 == 0 ? 0 : static_cast<int32_t>(g() % h);
      // Half of the houses are uncounted, and the rest hold 3 whatever their real number of
      // branches.
      s->Houses[static_cast<std::size_t>(h)].branch_count = g() % 2 == 0 ? -1 : 3;
    }
    for (int32_t p = 1; p < s->PersonCount; ++p) {
      TDateRec2& q = s->Persons[p];
      // The + 1 keeps the links within 1 to HouseCount, and the persons below within 1 to
      // PersonCount - 1, because 0 means no link.
      if (g() % 6 == 0) q.natal_house = static_cast<int32_t>(g() % s->HouseCount) + 1;
      if (g() % 8 == 0) q.natal_person = static_cast<int32_t>(g() % (s->PersonCount - 1)) + 1;
      // About a quarter of the persons take a birth from records 1 to 5, which makes the ties that
      // show whether both builds order equal births alike.
      if (g() % 4 == 0) q.birth = s->Persons[(p % 5) + 1].birth;
    }
    expect_same_as_scan(*s, "random " + std::to_string(seed));
  }
}
