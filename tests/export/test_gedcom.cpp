// One person per group of records, the line of a house, and the line as GEDCOM: the text of a tiny
// hand-made line against its golden file, and the pointers of a generated line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "export/gedcom_export.h"
#include "file_helpers.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "line_fixture.h"
#include "population/same_person.h"
#include "population/store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using namespace duz;
using namespace duz::test;

namespace {

StorePtr generated(uint64_t seed) {
  auto s = make_store(300'000, 3'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(s->Today, seed);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  return s;
}

TEST(SamePerson, GroupsTheRecordsOfTheHandMadeLine) {
  const auto s = make_line_store();
  const std::vector<int32_t> same = same_person_as(*s);
  // record → its person's lowest record
  const std::map<int32_t, int32_t> expected = {{5, 1}, {8, 3}, {11, 7}, {14, 12}, {18, 9}};
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const auto e = expected.find(i);
    EXPECT_EQ(same[static_cast<std::size_t>(i)], e == expected.end() ? i : e->second) << "record " << i;
  }
  // A copy's later death (moved past its wedding) stands for the person; a divorce date never does.
  const std::vector<int32_t> life = life_records(*s, same);
  EXPECT_EQ(life[3], 8);
  EXPECT_EQ(life[7], 7);
  EXPECT_EQ(life[1], 1);
  EXPECT_EQ(life[5], 0);

  // A repeat record copies the record at its place (husband, wife) of the block before, of the same
  // sex and birth; other heads of a block repeat no one.
  const std::map<int32_t, int32_t> repeated = {{5, 1}, {14, 12}, {1, 0}, {2, 0}, {6, 0}, {8, 0}, {9, 0}, {13, 0}, {11, 0}};
  for (const auto& [r, original] : repeated) EXPECT_EQ(repeated_record(*s, r), original) << "record " << r;

  // A founder's wife linked to a natal record: her repeat record keeps its "々" and shares her link.
  for (int32_t r : {12, 14}) {
    s->Persons[r].natal_house = 1;
    s->Persons[r].natal_person = 4;
  }
  const std::vector<int32_t> linked = same_person_as(*s);
  EXPECT_EQ(linked[14], 4);
  EXPECT_EQ(linked[12], 4);
}

// On generated samples every kind of copy is grouped with what it copies, and no group joins
// records of different sex or birth.
TEST(SamePerson, GroupsEveryCopyInGeneratedSamples) {
  for (uint64_t seed : {3u, 11u}) {
    const auto s = generated(seed);
    const std::vector<int32_t> same = same_person_as(*s);
    int repeats = 0, heirs = 0, founders = 0, natal = 0;
    for (int32_t i = 1; i < s->PersonCount; ++i) {
      const TDateRec2& p = s->Persons[i];
      const int32_t c = same[static_cast<std::size_t>(i)];
      ASSERT_LE(c, i);
      EXPECT_EQ(s->Persons[c].sex, p.sex) << i;
      EXPECT_EQ(s->Persons[c].birth, p.birth) << i;
      if (p.name.view() == sj("々")) {
        ++repeats;
        EXPECT_LT(c, i) << "repeat record " << i << " stands alone";
      }
      if (u(p.relation).ends_with("代目") && u(p.relation) != "初代") {
        ++heirs;
        ASSERT_LT(c, i) << "heir copy " << i << " stands alone";
        EXPECT_EQ(u(s->Persons[c].remark), "跡取り") << i;
      }
      if (p.house != p.home_house && u(p.relation) != "初代") {
        ++founders;
        EXPECT_EQ(c, i) << "the branch founder's first record is the person's lowest";
        int copies = 0;
        for (int32_t j = i + 1; j < s->PersonCount; ++j) {
          const TDateRec2& q = s->Persons[j];
          copies += same[static_cast<std::size_t>(j)] == i && u(q.relation) == "初代" && u(q.name) != "々";
        }
        EXPECT_EQ(copies, 1) << "founder " << i;
      }
      if (p.natal_person > 0) {
        ++natal;
        EXPECT_EQ(c, same[static_cast<std::size_t>(p.natal_person)]) << i;
      }
    }
    EXPECT_GT(repeats, 0);
    EXPECT_GT(heirs, 0);
    EXPECT_GT(founders, 0);
    EXPECT_GT(natal, 0);
  }
}

// A table large enough to be read in several chunks groups as one read from start to end.
TEST(SamePerson, ChunksGroupAsOneReading) {
  auto s = make_store(1'000'000, 40'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1600"}});
  FixedClock clock(s->Today, 3);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  ASSERT_GT(s->PersonCount, 200'001);
  ASSERT_GT(s->HouseCount, 10'000);  // houses in chunks too
  const std::vector<int32_t> one = same_person_as(*s, 1);
  EXPECT_EQ(same_person_as(*s, 4), one);
  EXPECT_EQ(life_records(*s, one, 4), life_records(*s, one, 1));
}

TEST(LineHouses, FoundingHouseAndEveryBranch) {
  auto s = make_line_store();
  s->Houses[4].main_house = 2;  // a branch of the branch
  s->Houses[5].main_house = 0;
  s->HouseCount = 5;
  EXPECT_EQ(line_houses(*s, 2), (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(line_houses(*s, 4), (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(line_houses(*s, 3), (std::vector<int32_t>{3}));
  EXPECT_TRUE(line_houses(*s, 0).empty());
  EXPECT_TRUE(line_houses(*s, 6).empty());
  // A damaged chain that loops still ends.
  s->Houses[1].main_house = 4;
  EXPECT_EQ(line_houses(*s, 2).size(), 3u);
}

TEST(Gedcom, HandMadeLineMatchesItsGoldenFile) {
  const auto s = make_line_store();
  GedcomOptions o;
  o.address1 = "東京都中野区";
  o.temple = "vuv";
  EXPECT_EQ(line_gedcom(*s, 2, o), read_all(fs::path(DUZ_FIXTURES) / "line.ged"));
}

// The lines of a GEDCOM text, and the count of those that are exactly `line`.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}
int count_of(const std::string& text, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines_of(text)) n += l == line;
  return n;
}

// "D MON YYYY" as a day count; 0 for anything else.
TDateTime date_of(const std::string& v) {
  static const std::string months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  std::smatch m;
  static const std::regex form("^([0-9]{1,2}) ([A-Z]{3}) ([0-9]+)$");
  if (!std::regex_match(v, m, form)) return 0;
  const std::size_t month = months.find(m[2].str());
  if (month == std::string::npos || month % 3 != 0) return 0;
  return encode_date(std::stoi(m[3]), static_cast<int>(month / 3) + 1, std::stoi(m[1]));
}

// What a genealogy program's data check looks at, and the events of each kind told.
struct Facts {
  int two_families_of_birth = 0;  // individuals with two FAMC
  int repeat_names = 0;           // individuals named "々"
  int after_today = 0;            // dates after the header's
  std::map<std::string, int> events;  // BIRT, DEAT, MARR, DIV, BURI by count
};

Facts facts_of(const std::string& text) {
  Facts f;
  TDateTime today = 0;
  int famc = 0;
  for (const std::string& l : lines_of(text)) {
    if (l.starts_with("0 ")) famc = 0;
    if (l.starts_with("1 DATE ") && today == 0) today = date_of(l.substr(7));
    if (l == "1 FAMC" || l.starts_with("1 FAMC ")) f.two_families_of_birth += ++famc == 2;
    if (l.starts_with("1 NAME 々 /")) ++f.repeat_names;
    if (l.starts_with("2 DATE ") && date_of(l.substr(7)) > today) ++f.after_today;
    for (const char* tag : {"BIRT", "DEAT", "MARR", "DIV", "BURI"}) f.events[tag] += l == std::string("1 ") + tag;
  }
  return f;
}

// Nothing after Today is told: a birth, a death, a wedding or a divorce the engine dates later is
// left out, one dated Today is told. Each case changes the hand-made line; the events told are
// those of the line as made less the ones named.
TEST(Gedcom, NothingAfterTodayIsTold) {
  const struct Case {
    const char* what;
    void (*change)(Store&);
    std::map<std::string, int> fewer;
  } cases[] = {
      {"as made", [](Store&) {}, {}},
      {"a birth after Today", [](Store& s) { s.Persons[15].birth = s.Today + 1; }, {{"BIRT", 1}}},
      {"a death after Today: no death, no burial", [](Store& s) { s.Persons[15].death = s.Today + 400; },
       {{"DEAT", 1}, {"BURI", 1}}},
      {"a death on Today", [](Store& s) { s.Persons[15].death = s.Today; }, {}},
      {"a wedding after Today",
       [](Store& s) { s.Persons[13].married = s.Persons[14].married = s.Today + 30; }, {{"MARR", 1}}},
      {"a wedding on Today", [](Store& s) { s.Persons[13].married = s.Persons[14].married = s.Today; }, {}},
      {"a divorce after Today", [](Store& s) { s.Persons[11].death = s.Today + 2; }, {{"DIV", 1}}},
  };
  const Facts made = facts_of(line_gedcom(*make_line_store(), 2));
  ASSERT_GT(made.events.at("MARR"), 0);
  ASSERT_EQ(made.events.at("DIV"), 1);
  for (const Case& c : cases) {
    auto s = make_line_store();
    c.change(*s);
    const Facts f = facts_of(line_gedcom(*s, 2));
    EXPECT_EQ(f.after_today, 0) << c.what;
    for (const auto& [tag, n] : made.events) {
      const auto fewer = c.fewer.find(tag);
      EXPECT_EQ(f.events.at(tag), n - (fewer == c.fewer.end() ? 0 : fewer->second)) << c.what << ": " << tag;
    }
  }
}

// What the Gramps users look for: a person's relation and remark in each house as notes, the full
// address as the place of residence, a burial at the temple with the posthumous name, and each
// death cited from the temple's register.
TEST(Gedcom, NotesPlacesBurialAndTheRegister) {
  const auto s = make_line_store();
  GedcomOptions o;
  o.address1 = "東京都中野区";
  o.temple = "浄願寺";
  const std::string text = line_gedcom(*s, 2, o);
  const std::vector<std::string> lines = lines_of(text);
  const auto at = [&](const std::string& l) {
    const auto it = std::find(lines.begin(), lines.end(), l);
    return it == lines.end() ? std::string::npos : static_cast<std::size_t>(it - lines.begin());
  };
  // 二郎: the branch founder's record in his father's house and the first record of his own house,
  // each with the house whose blocks hold it.
  const std::size_t jiro = at("0 @I7@ INDI");
  ASSERT_NE(jiro, std::string::npos);
  std::vector<std::string> his;
  for (std::size_t k = jiro + 1; k < lines.size() && !lines[k].starts_with("0 "); ++k) his.push_back(lines[k]);
  const auto has = [&](const std::string& l) { return std::find(his.begin(), his.end(), l) != his.end(); };
  EXPECT_TRUE(has("1 NOTE (1) 続柄: 太郎の次男 備考: 分家"));
  EXPECT_TRUE(has("1 NOTE (2) 続柄: 初代 備考: 離別"));
  EXPECT_TRUE(has("2 PLAC 東京都中野区本町1番地"));
  EXPECT_TRUE(has("2 PLAC 東京都中野区新町2番地"));
  EXPECT_TRUE(has("2 PLAC 浄願寺"));
  EXPECT_TRUE(has("2 NOTE 戒名: 二峰信士"));
  EXPECT_TRUE(has("2 SOUR @S1@"));
  EXPECT_EQ(count_of(text, "0 @S1@ SOUR"), 1);
  EXPECT_EQ(count_of(text, "1 AUTH 浄願寺"), 1);
  // Every death cites the register.
  const Facts f = facts_of(text);
  EXPECT_EQ(count_of(text, "2 SOUR @S1@"), f.events.at("DEAT"));
  EXPECT_EQ(f.events.at("BURI"), f.events.at("DEAT"));
  // A note that would say the same again is left out: the heir's two records say different things.
  EXPECT_EQ(count_of(text, "1 NOTE (1) 続柄: 太郎の長男 備考: 跡取り"), 1);
  EXPECT_EQ(count_of(text, "1 NOTE (1) 続柄: 二代目 備考: 太郎の長男"), 1);
  // Without a temple's name the burials have no place.
  const std::string unnamed = line_gedcom(*s, 2);
  EXPECT_EQ(count_of(unnamed, "1 AUTH 浄願寺"), 0);
  EXPECT_EQ(facts_of(unnamed).events.at("BURI"), f.events.at("BURI"));
  EXPECT_EQ(unnamed.find("2 PLAC 浄願寺"), std::string::npos);
}

// Several lines in one file: each person once, every family of each line once, and a line asked
// for twice (or through two of its houses) written once.
TEST(Gedcom, SeveralLinesInOneFile) {
  const auto s = make_line_store();
  const auto ids = [](const std::string& text, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(text)) {
      if (l.starts_with("0 @") && l.ends_with(" " + kind)) out.push_back(l);
    }
    return out;
  };
  const std::vector<int32_t> both = {3, 2};
  EXPECT_EQ(lines_houses(*s, both), (std::vector<int32_t>{1, 2, 3}));
  const std::vector<int32_t> again = {2, 1, 2};
  EXPECT_EQ(lines_houses(*s, again), (std::vector<int32_t>{1, 2}));
  const std::vector<int32_t> with_unused = {0, 3, 9};
  EXPECT_EQ(lines_houses(*s, with_unused), (std::vector<int32_t>{3}));

  const std::string one = line_gedcom(*s, 2), other = line_gedcom(*s, 3);
  const std::string text = houses_gedcom(*s, lines_houses(*s, both));
  std::set<std::string> people;
  for (const std::string& l : ids(one, "INDI")) people.insert(l);
  for (const std::string& l : ids(other, "INDI")) people.insert(l);
  const std::vector<std::string> written = ids(text, "INDI");
  // よね belongs to both lines: her natal record is in house 3, her own in house 1.
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), people);
  EXPECT_EQ(written.size(), people.size());
  EXPECT_LT(people.size(), ids(one, "INDI").size() + ids(other, "INDI").size());
  EXPECT_EQ(ids(text, "FAM").size(), ids(one, "FAM").size() + ids(other, "FAM").size());
  EXPECT_EQ(houses_gedcom(*s, lines_houses(*s, again)), one);

  const TempDir tmp("ged");
  const WriteResult ok = write_lines_gedcom(*s, both, tmp.path() / "both.ged");
  ASSERT_TRUE(ok.ok) << ok.message;
  EXPECT_EQ(read_all(tmp.path() / "both.ged"), text);
  const std::vector<int32_t> bad = {2, 4};
  const WriteResult refused = write_lines_gedcom(*s, bad, tmp.path() / "bad.ged");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.message.find("no house 4"), std::string::npos) << refused.message;
  EXPECT_FALSE(fs::exists(tmp.path() / "bad.ged"));
}

// Every pointer of a generated line names a record of the file; one individual per person of
// the line's houses and one family per block.
TEST(Gedcom, GeneratedLinePointersAreValid) {
  const auto s = generated(3);
  // The line with the most houses.
  int32_t best = 1;
  std::size_t best_size = 0;
  for (int32_t h = 1; h <= s->HouseCount; ++h) {
    if (s->Houses[static_cast<std::size_t>(h)].main_house != 0) continue;
    const std::size_t n = line_houses(*s, h).size();
    if (n > best_size) best = h, best_size = n;
  }
  ASSERT_GT(best_size, 2u);
  const std::string text = line_gedcom(*s, best);

  std::set<std::string> defined, referenced;
  int indi = 0, fam = 0;
  const std::regex def("^0 (@[A-Z0-9]+@) (INDI|FAM|SUBM|SOUR)$"), ref("^[1-9] [A-Z]+ (@[A-Z0-9]+@)$");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line is ended";
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, def)) {
      EXPECT_TRUE(defined.insert(m[1]).second) << "defined twice: " << line;
      indi += m[2] == "INDI";
      fam += m[2] == "FAM";
    } else if (std::regex_match(line, m, ref)) {
      referenced.insert(m[1]);
    }
  }
  for (const std::string& r : referenced) EXPECT_TRUE(defined.count(r)) << r;
  // What a genealogy program's check would complain of.
  const Facts facts = facts_of(text);
  EXPECT_EQ(facts.two_families_of_birth, 0);
  EXPECT_EQ(facts.repeat_names, 0);
  EXPECT_EQ(facts.after_today, 0);

  const std::vector<int32_t> same = same_person_as(*s);
  std::set<int32_t> people;
  int blocks = 0;
  for (int32_t h : line_houses(*s, best)) {
    const TDateRec& house = s->Houses[static_cast<std::size_t>(h)];
    blocks += static_cast<int>(house.block_starts.size());
    for (std::size_t b = 0; b < house.block_starts.size(); ++b) {
      const BlockRange r = block_range(*s, house, b);
      for (int32_t i = r.first; i <= r.last; ++i) people.insert(same[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_EQ(indi, static_cast<int>(people.size()));
  EXPECT_EQ(fam, blocks);
  EXPECT_EQ(text.rfind("0 TRLR\n"), text.size() - 7);
}

TEST(Gedcom, WriteFailuresLeaveNoFile) {
  const auto s = make_line_store();
  const TempDir tmp("ged");
  const fs::path& dir = tmp.path();
  const WriteResult none = write_line_gedcom(*s, 9, dir / "x.ged");
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.message.find("9"), std::string::npos) << none.message;
  const WriteResult missing = write_line_gedcom(*s, 1, dir / "no" / "x.ged");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("No such file"), std::string::npos) << missing.message;
  EXPECT_TRUE(fs::is_empty(dir));

  const WriteResult ok = write_line_gedcom(*s, 1, dir / "x.ged");
  ASSERT_TRUE(ok.ok) << ok.message;
  EXPECT_EQ(read_all(dir / "x.ged"), line_gedcom(*s, 1));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
