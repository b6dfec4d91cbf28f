// The batch tool, run as a user runs it: options, exit status, the summary line and the files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "chartlink/chart_text.h"
#include "dict_fixture.h"
#include "export/csv.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class BatchTool : public ::testing::Test {
 protected:
  // Runs the tool with args; `stdout_to` replaces the redirection of standard output to a file.
  Result run(const std::vector<std::string>& args, const std::string& stdout_to = "") {
    std::string cmd = quoted(std::string(DUZ_BIN_DIR) + "/duzavuru-batch");
    for (const std::string& a : args) cmd += " " + quoted(a);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    cmd += (stdout_to.empty() ? " >" + quoted(out.string()) : " " + stdout_to) + " 2>" + quoted(err.string());
    const int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
  }

  duz::test::TempDir tmp_{"batch"};
  const fs::path& dir_ = tmp_.path();
};

// Splits an RFC 4180 file into records of fields.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted_field = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted_field) {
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
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

const std::string kPersonsHeader = duz::persons_csv_header();
const std::string kHousesHeader = duz::houses_csv_header();

}  // namespace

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
      {"--register"},
      {"--memorial", "2026"},
      {"--memorial", "this-year", "m.csv"},
      {"--memorial", "0", "m.csv"},
  };
  for (const auto& args : bad) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(r.out.empty()) << args[0];
    ASSERT_FALSE(r.err.empty()) << args[0];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(BatchTool, SummaryAndFiles) {
  const fs::path out = dir_ / "a";
  const Result r = run({"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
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
    EXPECT_GE(std::stoul(H[h][10]), 1u);
    EXPECT_LT(std::stoul(H[h][10]), h);
  }
  for (std::size_t h = 1; h <= 10; ++h) {
    EXPECT_EQ(H[h][8], "大本家");
    const std::string& starts = H[h][15];
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back(), ',');
    const std::size_t founder = std::stoul(starts);
    EXPECT_EQ(P[founder][4], "初代");
    EXPECT_EQ(P[founder][5], "先祖");
    EXPECT_EQ(P[founder + 1][4], "初代の妻");
    EXPECT_EQ(P[founder][1], std::to_string(h));
  }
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
    for (const auto& row : parse_csv(read_all(out / "houses.csv"))) n += row.size() > 8 && row[8] == "大本家";
    return n;
  };
  const Result bad_text =
      run({"--seed", "3", "--today", "2026-12-30", "--set", "FounderHouseCount=many", "--out", (dir_ / "m").string()});
  ASSERT_EQ(bad_text.status, 0) << bad_text.err;
  EXPECT_EQ(founding_houses(dir_ / "m"), 10u);  // the fallback
  const Result three = run({"--seed", "3", "--today", "2026-12-30", "--set", "FounderHouseCount=3", "--set",
                            "StartYear=1800", "--out", (dir_ / "t").string()});
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(founding_houses(dir_ / "t"), 3u);
}

// An option given twice is a mistake in the script that gives it, and so is one setting given
// twice: the tool does not guess which was meant.
TEST_F(BatchTool, RepeatedOptionsAreBadOptions) {
  const std::string d = dir_.string();
  duz::test::TempDict dict;
  const std::string folder = dict.write().string();
  const struct Case {
    std::vector<std::string> args;
    const char* named;  // the option or setting the message names
  } cases[] = {
      {{"--seed", "1", "--seed", "2"}, "--seed"},
      {{"--seed", "1", "--seed", "1"}, "--seed"},
      {{"--today", "2026-12-30", "--seed", "1", "--today", "2026-12-31"}, "--today"},
      {{"--dict", folder, "--dict", folder}, "--dict"},
      {{"--out", d + "/a", "--out", d + "/b"}, "--out"},
      {{"--chart", "1", d + "/c1", "--chart", "2", d + "/c2"}, "--chart"},
      {{"--register", d + "/r1", "--register", d + "/r2"}, "--register"},
      {{"--memorial", "2026", d + "/m1", "--memorial", "2027", d + "/m2"}, "--memorial"},
      {{"--sqlite", d + "/s1", "--sqlite", d + "/s2"}, "--sqlite"},
      {{"--gedcom", "1", d + "/g1", "--gedcom", "1", d + "/g2"}, "--gedcom"},
      {{"--help", "--help"}, "--help"},
      {{"-h", "--help"}, "--help"},
      {{"--version", "--version"}, "--version"},
      {{"--set", "FounderHouseCount=5", "--set", "FounderHouseCount=3"}, "FounderHouseCount"},
      {{"--set", "StartYear=1800", "--set", "FounderHouseCount=3", "--set", "StartYear=1800"}, "StartYear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " … " + c.args.back());
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "only stdout and stderr";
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
  EXPECT_EQ(H[1][1], "aあいうえ\xEF\xBF\xBD");
  EXPECT_EQ(H[1][4].rfind("中野,北町", 0), 0u) << H[1][4];
  EXPECT_NE(houses.find(",\"中野,北町"), std::string::npos);
}

TEST_F(BatchTool, MissingDictionaryFiles) {
  fs::create_directories(dir_ / "empty");
  const Result r = run({"--dict", (dir_ / "empty").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(r.out.empty());
}

// A dictionary that is not a readable file ends the tool with status 1 and one line naming it,
// as a missing file does.
TEST_F(BatchTool, UnreadableDictionaryFiles) {
  duz::test::TempDict dict;
  const fs::path folder = dict.write();
  const fs::path file = folder / "戒名" / "孩女.csv";
  fs::remove(file);
  fs::create_directory(file);
  const Result r = run({"--dict", folder.string(), "--out", (dir_ / "o").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "o"));

  const Result sources = run({"--dict", DUZ_SOURCE_DATA});
  EXPECT_EQ(sources.status, 1);
  EXPECT_NE(sources.err.find("辞書のソース"), std::string::npos) << sources.err;
}

// A summary that cannot reach standard output is a failure, not a success.
TEST_F(BatchTool, SummaryThatCannotBeWritten) {
  for (const char* to : {">/dev/full", ">&-"}) {
    const Result r = run({"--seed", "1", "--today", "2026-12-30"}, to);
    EXPECT_EQ(r.status, 1) << to;
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << to << ": " << r.err;
  }
}

// An offending value is echoed as a short cut and a file's name is echoed whole as long as it can
// name a file, each with its control characters escaped: in the messages about bad options and in
// those about files that cannot be written.
TEST_F(BatchTool, OffendingValuesAreShownCutAndEscaped) {
  const std::string d = dir_.string();
  const std::string huge(100'000, 'p');  // a path's last part far beyond any file name allowed
  // A path beyond PATH_MAX as a message shows it: the part of it that could name a file, and the cut.
  const auto cut_path = [](const std::string& ascii_prefix) {
    return ascii_prefix + std::string(duz::kShownPathChars - ascii_prefix.size(), 'p') + "…";
  };
  const std::string real = d + "/missing/" + std::string(200, 'q') + "/r.csv";  // long, but a name a file can have
  const std::vector<std::string> run_args = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=2"};
  const auto with_run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), run_args.begin(), run_args.end());
    return args;
  };
  const std::size_t value_message = 200, path_message = duz::kShownPathChars + 200;
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;  // a piece of the message
    std::size_t longest;  // bytes of the message at most
  } cases[] = {
      {{"--seed", std::string(100'000, '1') + "x"}, 2, "1111…", value_message},
      {{"--set", "\x1B[2JFounderHouseCount=3"}, 2, "\\x1B[2J", value_message},
      {{"--memorial", "20\n26", "m.csv"}, 2, "not a year: 20\\x0A26", value_message},
      {{"--memorial", "\x1B]0;title\x07" + std::string(100'000, '9'), "m.csv"}, 2, "\\x1B]0;title\\x07999", value_message},
      {{"--dict", d + "/" + huge}, 2, "--dict: not a folder: " + cut_path(d + "/"), path_message},
      {{"--dict", d + "/no\nsuch"}, 2, "/no\\x0Asuch", value_message},
      {with_run({"--out", d + "/" + huge}), 1, "cannot create folder " + cut_path(d + "/"), path_message},
      {with_run({"--register", d + "/no/" + huge}), 1, "cannot write " + cut_path(d + "/no/"), path_message},
      {with_run({"--register", d + "/no\n/r.csv"}), 1, "/no\\x0A/r.csv", value_message},
      {with_run({"--register", real}), 1, "cannot write " + real + ": ", path_message},
      {with_run({"--memorial", "2026", d + "/" + huge}), 1, "cannot write " + cut_path(d + "/"), path_message},
      {with_run({"--sqlite", d + "/" + huge}), 1, "cannot write " + cut_path(d + "/"), path_message},
      {with_run({"--chart", "1", d + "/" + huge}), 1, "--chart: cannot write " + cut_path(d + "/"), path_message},
      {with_run({"--gedcom", "1", d + "/" + huge}), 1, "cannot write " + cut_path(d + "/"), path_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(duz::shown(c.args.back(), 60));
    const Result r = run(c.args);
    const std::string start = r.err.substr(0, 300);
    EXPECT_EQ(r.status, c.status) << start;
    EXPECT_TRUE(r.out.empty());
    EXPECT_LE(r.err.size(), c.longest) << start;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << start;
    EXPECT_EQ(r.err.find_first_of("\x1B\x07"), std::string::npos) << start;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << start;
  }
}

// A reader that has gone before the summary is written: a write error said in one line, status 1,
// not an end by SIGPIPE.
TEST_F(BatchTool, ClosedStandardOutputPipe) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);  // no one reads: the tool's write meets a pipe without a reader
  const fs::path err = dir_ / "stderr";
  const std::string tool = std::string(DUZ_BIN_DIR) + "/duzavuru-batch";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default disposition, whatever the test runner left: an ignored SIGPIPE is inherited.
    std::signal(SIGPIPE, SIG_DFL);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    if (!std::freopen(err.c_str(), "w", stderr)) _exit(120);
    execl(tool.c_str(), tool.c_str(), "--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=2",
          static_cast<char*>(nullptr));
    _exit(121);
  }
  close(pipe_fds[1]);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_FALSE(WIFSIGNALED(raw)) << "ended by signal " << WTERMSIG(raw);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string said = read_all(err);
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_NE(said.find("cannot write to standard output: Broken pipe"), std::string::npos) << said;
}

// Years stay within four digits: start years beyond the bound fall back to the default, and the
// latest accepted start gives records whose every date has four digits and no one dies before
// being born.
TEST_F(BatchTool, YearsStayWithinFourDigits) {
  const Result fallback = run({"--seed", "4", "--today", "2026-12-30", "--set", "StartYear=2147483647", "--out",
                               (dir_ / "f").string()});
  const Result plain = run({"--seed", "4", "--today", "2026-12-30", "--out", (dir_ / "p").string()});
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(read_all(dir_ / "f" / "persons.csv"), read_all(dir_ / "p" / "persons.csv"));

  EXPECT_EQ(run({"--today", "9001-01-01"}).status, 2);
  const Result late = run({"--seed", "4", "--today", "9000-12-31", "--set", "StartYear=9000", "--set",
                           "FounderHouseCount=30", "--out", (dir_ / "l").string()});
  ASSERT_EQ(late.status, 0) << late.err;
  const auto P = parse_csv(read_all(dir_ / "l" / "persons.csv"));
  ASSERT_GT(P.size(), 60u);
  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  for (std::size_t i = 1; i < P.size(); ++i) {
    for (std::size_t c : {6u, 8u, 10u}) ASSERT_TRUE(std::regex_match(P[i][c], date)) << i << " " << P[i][c];
    if (P[i][8] != "1899-12-30") {
      EXPECT_LE(P[i][6], P[i][8]) << i;
    }
  }
}

TEST_F(BatchTool, RegisterAndMemorialFiles) {
  const fs::path reg = dir_ / "register.csv", mem = dir_ / "memorial.csv";
  const std::vector<std::string> args = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10",
                                         "--register", reg.string(), "--memorial", "2026", mem.string()};
  const Result r = run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string reg_text = read_all(reg), mem_text = read_all(mem);
  ASSERT_EQ(reg_text.rfind(bom, 0), 0u);
  ASSERT_EQ(mem_text.rfind(bom, 0), 0u);
  const auto R = parse_csv(reg_text.substr(bom.size()));
  const auto M = parse_csv(mem_text.substr(bom.size()));
  ASSERT_GT(R.size(), 50u);
  EXPECT_EQ(R[0], (std::vector<std::string>{"house", "house_label", "person", "name", "sex", "kaimyou", "death",
                                            "death_wareki", "death_age", "relation", "remark"}));
  EXPECT_EQ(M[0], (std::vector<std::string>{"date", "memorial", "house", "house_label", "address", "phone",
                                            "person", "name", "kaimyou", "death"}));
  std::set<std::string> registered;
  for (std::size_t i = 1; i < R.size(); ++i) {
    ASSERT_EQ(R[i].size(), 11u);
    EXPECT_LE(R[i][6], "2026-12-30");
    if (i > 1) {
      EXPECT_LE(R[i - 1][6], R[i][6]) << "death order at row " << i;
    }
    registered.insert(R[i][2]);
  }
  ASSERT_GT(M.size(), 1u);
  for (std::size_t i = 1; i < M.size(); ++i) {
    ASSERT_EQ(M[i].size(), 10u);
    EXPECT_EQ(M[i][0].substr(0, 5), "2026-");
    EXPECT_EQ(M[i][4].rfind("東京都中野区", 0), 0u) << M[i][4];
    EXPECT_TRUE(registered.count(M[i][6])) << "person " << M[i][6];
  }
  // The same options give the same files.
  ASSERT_EQ(run(args).status, 0);
  EXPECT_EQ(read_all(reg), reg_text);
  EXPECT_EQ(read_all(mem), mem_text);

  const Result bad = run({"--seed", "1", "--today", "2026-12-30", "--register", (dir_ / "no" / "r.csv").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("r.csv"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

// The chart text of a house's line, byte for byte what the chart link builds from the same sample,
// written after the CSV files (which therefore show no export marks).
TEST_F(BatchTool, ChartTextOfAHouseAfterTheCsvFiles) {
  const fs::path out = dir_ / "a";
  const fs::path chart = dir_ / "chart.txt";
  const Result r = run({"--seed", "5", "--today", "2026-12-30", "--set", "FounderHouseCount=6", "--set",
                        "StartYear=1750", "--out", out.string(), "--chart", "2", chart.string()});
  ASSERT_EQ(r.status, 0) << r.err;

  auto s = duz::test::make_store(600'000, 6'000);
  duz::BoxTexts boxes =
      duz::test::boxes_with(*s, {{duz::Box::FounderHouseCount, "6"}, {duz::Box::StartYear, "1750"}});
  duz::FixedClock clock(s->Today, 5);
  duz::RunHost host;
  duz::create_sample(*s, host, boxes, clock);
  const duz::ChartText expected = duz::build_chart_text(*s, 2);
  ASSERT_GT(expected.element_count, 10);
  EXPECT_EQ(read_all(chart), expected.document);

  int marked = 0;
  for (int32_t h = 1; h <= s->HouseCount; ++h) marked += s->Houses[static_cast<std::size_t>(h)].chart_mark;
  ASSERT_GT(marked, 0) << "house 2's line should have branch houses for this check";
  const std::string houses = read_all(out / "houses.csv");
  EXPECT_EQ(houses.find(",1\r\n"), std::string::npos) << "a chart mark in houses.csv";

  // A house beyond the sample: an error, no file.
  const fs::path none = dir_ / "none.txt";
  const Result bad = run({"--seed", "5", "--today", "2026-12-30", "--set", "FounderHouseCount=6", "--chart",
                          "400000", none.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("not in the sample"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(none));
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
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM persons", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(std::to_string(sqlite3_column_int(st, 0)), m[1].str());
  sqlite3_finalize(st);
  sqlite3_close(handle);
  const std::string text = read_all(ged);
  EXPECT_EQ(text.rfind("0 HEAD\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 7), "0 TRLR\n");

  // A house beyond the sample: a failure said on standard error, no file.
  const Result none = run({"--seed", "1", "--today", "2026-12-30", "--gedcom", "99999", (dir_ / "no.ged").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("99999"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir_ / "no.ged"));
}

// "-" as FILE puts that file on standard output, alone: the summary goes to standard error. The
// bytes are those the file would hold, and no file named "-" is made.
TEST_F(BatchTool, FilesOnStandardOutput) {
  const std::vector<std::string> base = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10"};
  const std::vector<std::vector<std::string>> writers = {
      {"--register"}, {"--memorial", "2026"}, {"--chart", "2"}, {"--gedcom", "5"}};
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  for (const auto& w : writers) {
    std::vector<std::string> to_file = base, to_stdout = base;
    to_file.insert(to_file.end(), w.begin(), w.end());
    to_stdout.insert(to_stdout.end(), w.begin(), w.end());
    to_file.push_back((dir_ / "file").string());
    to_stdout.push_back("-");
    ASSERT_EQ(run(to_file).status, 0) << w[0];
    const Result r = run(to_stdout);
    EXPECT_EQ(r.status, 0) << w[0] << ": " << r.err;
    EXPECT_EQ(r.out, read_all(dir_ / "file")) << w[0];
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(\{"houses":[0-9]+,.*"seconds":[0-9.]+\}\n)"))) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "-")) << w[0];
  }
  fs::current_path(was);
}

// A device is written straight through and stays a device, a symbolic link stays a link; the
// database, which needs a regular file, refuses anything else in one line and leaves it as it was.
TEST_F(BatchTool, DevicesLinksAndTheDatabase) {
  const std::vector<std::string> base = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=4"};
  fs::create_symlink("/dev/null", dir_ / "null");
  fs::create_symlink("/dev/full", dir_ / "full");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir_ / "db");
  std::ofstream(dir_ / "db" / "real.db") << "old";
  fs::create_symlink("db/real.db", dir_ / "link.db");

  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the line on standard error, after the tool's name; empty: none
  } cases[] = {
      {{"--register", (dir_ / "null").string()}, 0, ""},
      {{"--register", (dir_ / "full").string()}, 1, "cannot write " + (dir_ / "full").string() + ": No space left on device"},
      {{"--sqlite", "-"}, 1, "cannot write standard output: not a regular file"},
      {{"--sqlite", (dir_ / "null").string()}, 1, "cannot write " + (dir_ / "null").string() + ": not a regular file"},
      {{"--sqlite", (dir_ / "fifo").string()}, 1, "cannot write " + (dir_ / "fifo").string() + ": not a regular file"},
      {{"--sqlite", (dir_ / "link.db").string()}, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.err, c.err.empty() ? "" : "duzavuru-batch: " + c.err + "\n") << c.args[1];
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "full"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_ / "fifo")));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.db"));
  EXPECT_EQ(read_all(dir_ / "db" / "real.db").substr(0, 16), std::string("SQLite format 3\0", 16));
  std::string in_db;
  for (const auto& e : fs::directory_iterator(dir_ / "db")) in_db += e.path().filename().string() + " ";
  EXPECT_EQ(in_db, "real.db ");
}

// SIGTERM or SIGINT while files are being written: the temporaries are removed, one line says so,
// and the status is 128 + the signal. (A FIFO as houses.csv holds the CSV writer, with persons.csv
// complete under its temporary name, until the signal comes.)
TEST_F(BatchTool, StoppedBySignalLeavesNoTemporary) {
  fs::create_directories(dir_ / "o");
  ASSERT_EQ(mkfifo((dir_ / "o" / "houses.csv").c_str(), 0600), 0);
  fs::create_directories(dir_ / "d");
  const struct {
    int signal;
    std::vector<std::string> args;
    fs::path folder;
    std::string temporary;  // the start of a temporary's name, to wait for
    std::string left;       // the folder's names afterwards
  } cases[] = {
      {SIGTERM, {"--set", "FounderHouseCount=10", "--out", (dir_ / "o").string()}, dir_ / "o", ".persons.csv.", "houses.csv "},
      {SIGINT, {"--set", "FounderHouseCount=40", "--set", "StartYear=1600", "--sqlite", (dir_ / "d" / "x.db").string()},
       dir_ / "d", ".x.db.", ""},
  };
  for (const auto& c : cases) {
    const fs::path err = dir_ / "stderr";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a shell starts a command in the foreground: both signals at their defaults.
      std::signal(SIGTERM, SIG_DFL);
      std::signal(SIGINT, SIG_DFL);
      const int out = open("/dev/null", O_WRONLY), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      std::vector<std::string> args = {std::string(DUZ_BIN_DIR) + "/duzavuru-batch", "--seed", "1", "--today",
                                        "2026-12-30"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    bool seen = false, ended = false;
    int status = 0;
    while (!seen && !ended) {
      for (const auto& e : fs::directory_iterator(c.folder)) seen = seen || e.path().filename().string().starts_with(c.temporary);
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!seen && !ended) usleep(1000);
    }
    ASSERT_TRUE(seen) << c.temporary << ": the tool ended before a temporary was seen";
    kill(child, c.signal);
    if (!ended) waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(c.signal);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    EXPECT_EQ(read_all(err), std::string("duzavuru-batch: stopped by ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                 ", temporary files removed\n");
    std::string left;
    for (const auto& e : fs::directory_iterator(c.folder)) left += e.path().filename().string() + " ";
    EXPECT_EQ(left, c.left) << strsignal(c.signal);
  }
}
