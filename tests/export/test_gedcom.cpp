// One person per group of records, the line of a house, and the line as GEDCOM: the text of a tiny
// hand-made line against its golden file, and the pointers of a generated line.
#include <gtest/gtest.h>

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
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using namespace duz;
using namespace duz::test;

namespace {

std::unique_ptr<Store> generated(uint64_t seed) {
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
  EXPECT_EQ(line_gedcom(*s, 2, o), read_all(fs::path(DUZ_FIXTURES) / "line.ged"));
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
  const std::regex def("^0 (@[A-Z0-9]+@) (INDI|FAM|SUBM)$"), ref("^[1-9] [A-Z]+ (@[A-Z0-9]+@)$");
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
