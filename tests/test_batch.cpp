// The batch tool, run as a user runs it: options, exit status, the summary line and the files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "population/csv.h"

namespace fs = std::filesystem;

namespace {

// status holds what the shell passes on from the tool; it stays -1 when system() reports no normal
// exit, so such a run matches none of the statuses expected here.
struct Result {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps the CR LF pairs that the byte comparisons depend on. A file that cannot be
// opened reads as empty text, the same as an empty file.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wraps an argument in single quotes for the shell. A quote inside closes the quoting, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'. An empty argument becomes '' and
// still reaches the tool as an argument of its own.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class BatchTool : public ::testing::Test {
 protected:
  // mkdtemp writes the folder's name over the X's in place, so the template must be a writable
  // array; dir_ keeps its own copy after the array is gone.
  void SetUp() override {
    char tmpl[] = "/tmp/duz-batch-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  // googletest calls this after a failed ASSERT as well, so a test that stops early still removes
  // its folder.
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool through the shell with both streams sent to files in dir_. Each call overwrites
  // the files of the call before, so the Result carries copies of their text.
  Result run(const std::vector<std::string>& args) {
    std::string cmd = quoted(std::string(DUZ_BIN_DIR) + "/duzavuru-batch");
    for (const std::string& a : args) cmd += " " + quoted(a);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    cmd += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int raw = std::system(cmd.c_str());
    Result r;
    // system() gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
    // WEXITSTATUS means something only after a normal exit.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
  }

  fs::path dir_;
};

// Splits an RFC 4180 file into records of fields.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  // Starts with one empty record so that rows.back() exists from the first character on. A field
  // is stored only at a comma or at CR LF, so the text must end its last record with CR LF.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted_field = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted_field) {
      // A doubled quote has to be tried before a single one, which would end the quoting: "a""b"
      // gives a"b. Commas and line ends inside quotes are plain text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted_field = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted_field = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      // Without this the next field would begin with the text of this one.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The closing CR LF has already opened another record: "a,b" and CR LF leave {a, b} and an empty
  // one, which is dropped here. Empty text gives no records at all.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Taken from the library, so the tests check that the files carry these headers, not how the
// columns are spelled.
const std::string kPersonsHeader = duz::persons_csv_header();
const std::string kHousesHeader = duz::houses_csv_header();

}  // namespace

// Status 2 stands for a command line the tool refuses, with nothing on standard output. Runs that
// are accepted and fail later end with 1, as in MissingDictionaryFiles.
TEST_F(BatchTool, BadOptionsExitWithStatus2AndOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"--seed"},
      {"--seed", "x1"},
      {"--seed", "-3"},
      {"--today", "2026-13-01"},
      {"--today", "yesterday"},
      {"--set", "NoSuchSetting=3"},
      {"--set", "FounderHouseCount"},
      {"--dict", (dir_ / "missing").string()},
      {"--chart", "1"},
      {"--chart", "0", "chart.txt"},
      {"--out"},
  };
  for (const auto& args : bad) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(r.out.empty()) << args[0];
    // Has to stop the test before the next check: on empty text find() gives npos and size() - 1
    // wraps round to the same value, so the two would compare equal.
    ASSERT_FALSE(r.err.empty()) << args[0];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The chart text is not part of the tool yet: a valid request says so.
  const Result chart = run({"--chart", "1", (dir_ / "chart.txt").string()});
  EXPECT_EQ(chart.status, 2);
  EXPECT_NE(chart.err.find("not yet supported"), std::string::npos) << chart.err;
  EXPECT_FALSE(fs::exists(dir_ / "chart.txt"));
}

TEST_F(BatchTool, SummaryAndFiles) {
  const fs::path out = dir_ / "a";
  const Result r = run({"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // regex_match must cover the whole output, so an extra line fails the test. The seconds are
  // matched but not captured, since they differ from run to run.
  const std::regex summary(
      R"(\{"houses":([0-9]+),"persons":([0-9]+),"extinct":([0-9]+),"surviving":([0-9]+),"capacity_full":false,"seconds":[0-9]+\.[0-9]+\}\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, summary)) << r.out;
  const std::size_t houses = std::stoul(m[1]), persons = std::stoul(m[2]);
  EXPECT_GT(houses, 10u);  // the founding houses and their branch houses
  EXPECT_GT(persons, 20u);
  EXPECT_EQ(std::stoul(m[3]) + std::stoul(m[4]), houses);

  const auto P = parse_csv(read_all(out / "persons.csv"));
  const auto H = parse_csv(read_all(out / "houses.csv"));
  // Asserted, as are the row widths below, because the later checks index rows and columns
  // directly. The extra record is the header, which makes row i the record numbered i.
  ASSERT_EQ(P.size(), persons + 1);
  ASSERT_EQ(H.size(), houses + 1);
  std::string header;
  for (const std::string& f : P[0]) header += (header.empty() ? "" : ",") + f;
  EXPECT_EQ(header, kPersonsHeader);
  header.clear();
  for (const std::string& f : H[0]) header += (header.empty() ? "" : ",") + f;
  EXPECT_EQ(header, kHousesHeader);
  for (const auto& row : P) ASSERT_EQ(row.size(), 17u);
  for (const auto& row : H) ASSERT_EQ(row.size(), 19u);

  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  for (std::size_t i = 1; i < P.size(); ++i) {
    EXPECT_EQ(P[i][0], std::to_string(i));
    EXPECT_TRUE(std::regex_match(P[i][6], date)) << P[i][6];
    EXPECT_TRUE(P[i][3] == "男" || P[i][3] == "女") << P[i][3];
  }
  // Every founding house holds its founder couple, the first block starting with the founder; the
  // branch houses follow them.
  for (std::size_t h = 11; h < H.size(); ++h) {
    EXPECT_EQ(H[h][8], "本家");
    // Column 10 names the house this one branched from, which must have a lower number: for house
    // 11 that is 1 to 10.
    EXPECT_GE(std::stoul(H[h][10]), 1u);
    EXPECT_LT(std::stoul(H[h][10]), h);
  }
  for (std::size_t h = 1; h <= 10; ++h) {
    EXPECT_EQ(H[h][8], "大本家");
    const std::string& starts = H[h][15];
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back(), ',');
    // stoul stops at the first comma, so a list such as "1,15," gives 1. That number indexes P
    // directly because the header takes row 0.
    const std::size_t founder = std::stoul(starts);
    EXPECT_EQ(P[founder][4], "初代");
    EXPECT_EQ(P[founder][5], "先祖");
    EXPECT_EQ(P[founder + 1][4], "初代の妻");
    EXPECT_EQ(P[founder][1], std::to_string(h));
  }
  // Checked on the raw text, since parse_csv hides the line end. rfind with position 0 only asks
  // whether the text starts this way.
  EXPECT_EQ(read_all(out / "persons.csv").rfind(kPersonsHeader + "\r\n", 0), 0u);

  // The same inputs give the same files, byte for byte.
  const fs::path again = dir_ / "b";
  ASSERT_EQ(run({"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10", "--out", again.string()}).status, 0);
  EXPECT_EQ(read_all(out / "persons.csv"), read_all(again / "persons.csv"));
  EXPECT_EQ(read_all(out / "houses.csv"), read_all(again / "houses.csv"));
  const fs::path other = dir_ / "c";
  ASSERT_EQ(run({"--seed", "2", "--today", "2026-12-30", "--set", "FounderHouseCount=10", "--out", other.string()}).status, 0);
  EXPECT_NE(read_all(out / "persons.csv"), read_all(other / "persons.csv"));
}

TEST_F(BatchTool, SettingsGoThroughTheBoxRule) {
  auto founding_houses = [&](const fs::path& out) {
    std::size_t n = 0;
    // Column 8 marks a founding house and each match adds 1. The size test skips short rows, and a
    // file that is not there counts as 0.
    for (const auto& row : parse_csv(read_all(out / "houses.csv"))) n += row.size() > 8 && row[8] == "大本家";
    return n;
  };
  // An unknown setting name is refused with status 2, but an unusable value for a known one is
  // accepted and replaced, so the run succeeds.
  const Result bad_text =
      run({"--seed", "3", "--today", "2026-12-30", "--set", "FounderHouseCount=many", "--out", (dir_ / "m").string()});
  ASSERT_EQ(bad_text.status, 0) << bad_text.err;
  EXPECT_EQ(founding_houses(dir_ / "m"), 10u);  // the fallback
  const Result three = run({"--seed", "3", "--today", "2026-12-30", "--set", "FounderHouseCount=5", "--set",
                            "FounderHouseCount=3", "--out", (dir_ / "t").string()});
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(founding_houses(dir_ / "t"), 3u);  // the last one typed counts
}

// Texts cut in the middle of a double-byte character reach the files with U+FFFD; a text with a
// comma is quoted.
TEST_F(BatchTool, TextsOfTheRecords) {
  duz::test::TempDict dict;
  dict.lines(1) = {"aあいうえおか"};  // 13 bytes: the surname field keeps 10, ending in half a character
  dict.lines(20) = {"中野,北"};
  const fs::path out = dir_ / "t";
  const Result r = run({"--seed", "5", "--today", "2026-12-30", "--dict", dict.write().string(), "--set",
                        "FounderHouseCount=2", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string houses = read_all(out / "houses.csv");
  const auto H = parse_csv(houses);
  ASSERT_GE(H.size(), 3u);
  // The letter and four kana take 1 + 8 = 9 bytes; the tenth is the first half of お, which cannot
  // be converted and becomes U+FFFD.
  EXPECT_EQ(H[1][1], "aあいうえ\xEF\xBF\xBD");
  EXPECT_EQ(H[1][4].rfind("中野,北町", 0), 0u) << H[1][4];
  // Searched in the raw text because parse_csv strips the quotes this line is about.
  EXPECT_NE(houses.find(",\"中野,北町"), std::string::npos);
}

TEST_F(BatchTool, MissingDictionaryFiles) {
  // The folder exists but holds no files, so the option is accepted and the start fails with 1; a
  // folder that does not exist gives 2.
  fs::create_directories(dir_ / "empty");
  const Result r = run({"--dict", (dir_ / "empty").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(r.out.empty());
}

TEST_F(BatchTool, DatabaseAndGedcomFiles) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--sqlite"}, {"--sqlite", ""}, {"--gedcom", "1"}, {"--gedcom", "0", "x.ged"}, {"--gedcom", "1", ""}}) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }

  const fs::path db = dir_ / "sample.db", ged = dir_ / "line.ged";
  const Result r = run({"--seed", "1", "--today", "2026-12-30", "--sqlite", db.string(), "--gedcom", "5", ged.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"persons\":([0-9]+)")));
  sqlite3* handle = nullptr;
  // Read-only opening makes a missing file an error, where a plain sqlite3_open would create an
  // empty database.
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM persons", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(std::to_string(sqlite3_column_int(st, 0)), m[1].str());
  // The statement goes first: sqlite3_close refuses to close a connection that still has one.
  sqlite3_finalize(st);
  sqlite3_close(handle);
  const std::string text = read_all(ged);
  EXPECT_EQ(text.rfind("0 HEAD\n", 0), 0u);
  // The trailer with its newline is 7 bytes long, so nothing may follow it.
  EXPECT_EQ(text.substr(text.size() - 7), "0 TRLR\n");

  // A house beyond the sample: a failure said on standard error, no file.
  const Result none = run({"--seed", "1", "--today", "2026-12-30", "--gedcom", "99999", (dir_ / "no.ged").string()});
  // The number is well formed, so this is a failed run with status 1 and not a refused option.
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("99999"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir_ / "no.ged"));
}
