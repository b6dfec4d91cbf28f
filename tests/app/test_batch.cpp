// The batch tool, run as a user runs it: options, exit status, the summary line and the files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

#include "app/batch_options.h"
#include "chartlink/chart_text.h"
#include "dict_fixture.h"
#include "export/csv.h"
#include "batch_fixture.h"
#include "file_helpers.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "platform/sjis.h"
#include "population/settings.h"
#include "temp_dir.h"
#include "version.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using duz::test::BatchTool;
using duz::test::parse_csv;
using duz::test::Result;
using duz::test::summary_field;
using duz::test::quoted;

namespace {

// The summary's settings, NAME=VALUE in its order.
std::vector<std::string> summary_settings(const std::string& summary) {
  const std::string object = summary_field(summary, "settings");
  std::vector<std::string> sets;
  const std::regex entry("\"([A-Za-z]+)\":(-?[0-9]+)");
  for (auto it = std::sregex_iterator(object.begin(), object.end(), entry); it != std::sregex_iterator(); ++it) {
    sets.push_back((*it)[1].str() + "=" + (*it)[2].str());
  }
  return sets;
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
      {"--seed="},
      {"--chart=1"},
      {"--encoding"},
      {"--encoding", "latin1"},
      {"--encoding=UTF-8"},
      {"--config"},
      {"--config="},
      {"--config", (dir_ / "missing.toml").string()},
      {"--config", dir_.string()},
      {"--quiet=maybe"},
      {"--help=yes"},
      {"-x"},
      {"stray"},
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
      R"(\{"houses":([0-9]+),"persons":([0-9]+),"extinct":([0-9]+),"surviving":([0-9]+),"capacity_full":false,"seconds":[0-9]+\.[0-9]+,)"
      R"("version":"[0-9.]+","seed":1,"today":"2026-12-30","people":[0-9]+,"families":[0-9]+,"deceased":[0-9]+,)"
      R"("living":[0-9]+,"settings":\{[^{}]*\},"files":\[[^\]]*\]\}\n)");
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
      {{"--seed=1", "--seed", "2"}, "--seed"},
      {{"--chart=1", d + "/c1", "--chart", "2", d + "/c2"}, "--chart"},
      {{"--set=StartYear=1800", "--set", "StartYear=1900"}, "StartYear"},
      {{"-q", "--quiet"}, "--quiet"},
      {{"-q", "-q"}, "--quiet"},
      {{"--encoding", "utf-8", "--encoding", "cp932"}, "--encoding"},
      {{"--config", d + "/a.toml", "--config", d + "/b.toml"}, "--config"},
      {{"--help", "-h"}, "--help"},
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

// Years stay within four digits: start years beyond the bound or after the year of Today fall
// back to the default (no founders born in the future, no zero date among the first children), and
// the latest accepted start gives records whose every date has four digits and no one dies before
// being born.
TEST_F(BatchTool, YearsStayWithinFourDigits) {
  const Result plain = run({"--seed", "4", "--today", "2026-12-30", "--out", (dir_ / "p").string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* late : {"StartYear=2147483647", "StartYear=3000", "StartYear=2027"}) {
    SCOPED_TRACE(late);
    const Result fallback = run({"--seed", "4", "--today", "2026-12-30", "--set", late, "--out", (dir_ / "f").string()});
    ASSERT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_EQ(fallback.err, "duzavuru-batch: warning: setting " + std::string(late) +
                                ": not a whole number from 1 to 2026, 1800 used\n");
    EXPECT_EQ(read_all(dir_ / "f" / "persons.csv"), read_all(dir_ / "p" / "persons.csv"));
  }
  const Result present = run({"--seed", "4", "--today", "2026-12-30", "--set", "StartYear=2026", "--out",
                              (dir_ / "n").string()});
  ASSERT_EQ(present.status, 0) << present.err;
  EXPECT_EQ(present.err, "");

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
  const duz::Sample sample = *s;
  duz::FixedClock clock(sample.Today, 5);
  duz::RunHost host;
  duz::create_sample(*s, host, boxes, clock);
  const duz::ChartText expected = duz::build_chart_text(*s, 2);
  ASSERT_GT(expected.element_count, 10);
  EXPECT_EQ(read_all(chart), expected.document);

  int marked = 0;
  for (int32_t h = 1; h <= sample.HouseCount; ++h) marked += sample.Houses[static_cast<std::size_t>(h)].chart_mark;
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
  // The summary's counts are the database's.
  const char* counts[] = {"houses", "persons", "people", "families", "deceased", "living", "extinct", "surviving"};
  for (const char* c : counts) {
    ASSERT_EQ(sqlite3_prepare_v2(handle, (std::string("SELECT ") + c + " FROM sample").c_str(), -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::to_string(sqlite3_column_int64(st, 0)), summary_field(r.out, c)) << c;
    EXPECT_GT(sqlite3_column_int64(st, 0), 0) << c;
    sqlite3_finalize(st);
  }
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

// Several lines, or the whole sample, in one GEDCOM file: each person once. A list that is not
// one of house indices is a bad option; a sample too large for `all`, or a house of the list beyond
// the sample, is a failure that writes nothing.
TEST_F(BatchTool, GedcomOfSeveralLinesAndOfTheWholeSample) {
  for (const char* bad : {"", ",", "5,", ",5", "5,,6", "5;6", "5,x", "5,0", "al", "ALL", "all,5"}) {
    const Result r = run({"--gedcom", bad, (dir_ / "x.ged").string()});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--gedcom: not a house index"), std::string::npos) << bad << ": " << r.err;
  }
  const std::vector<std::string> base = {"--seed", "2", "--today", "2026-12-30"};
  const auto gedcom = [&](const std::string& houses, const fs::path& file, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--gedcom", houses, file.string()});
    return run(args);
  };
  const auto people = [](const fs::path& file) {
    std::set<std::string> ids;
    const std::string text = read_all(file);
    const std::regex indi("\n0 (@I[0-9]+@) INDI\n");
    for (std::sregex_iterator it(text.begin(), text.end(), indi), end; it != end; ++it) {
      EXPECT_TRUE(ids.insert((*it)[1]).second) << "twice: " << (*it)[1];
    }
    return ids;
  };
  ASSERT_EQ(gedcom("3", dir_ / "3.ged").status, 0);
  ASSERT_EQ(gedcom("7", dir_ / "7.ged").status, 0);
  const Result both = gedcom("7,3", dir_ / "both.ged");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_NE(both.out.find("\"files\":[\"" + (dir_ / "both.ged").string() + "\"]"), std::string::npos) << both.out;
  std::set<std::string> union_of = people(dir_ / "3.ged");
  for (const std::string& id : people(dir_ / "7.ged")) union_of.insert(id);
  EXPECT_EQ(people(dir_ / "both.ged"), union_of);
  EXPECT_GT(union_of.size(), people(dir_ / "3.ged").size());

  // The whole sample: every line, so at least the two.
  ASSERT_EQ(gedcom("all", dir_ / "all.ged").status, 0);
  const std::set<std::string> all = people(dir_ / "all.ged");
  EXPECT_TRUE(std::includes(all.begin(), all.end(), union_of.begin(), union_of.end()));
  EXPECT_GT(all.size(), union_of.size());

  const Result large = gedcom("all", dir_ / "large.ged", {"--set", "FounderHouseCount=60", "--set", "StartYear=1600"});
  EXPECT_EQ(large.status, 1);
  EXPECT_NE(large.err.find("--gedcom all: the sample has "), std::string::npos) << large.err;
  EXPECT_NE(large.err.find(std::to_string(duz::kGedcomAllMaxRecords)), std::string::npos) << large.err;
  EXPECT_EQ(large.err.find('\n'), large.err.size() - 1) << large.err;
  EXPECT_FALSE(fs::exists(dir_ / "large.ged"));
  const Result beyond = gedcom("3,99999", dir_ / "beyond.ged");
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("99999"), std::string::npos) << beyond.err;
  EXPECT_FALSE(fs::exists(dir_ / "beyond.ged"));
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
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(\{"houses":[0-9]+,.*"seconds":[0-9.]+,.*\}\n)"))) << r.err;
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
      // Many temples: each worker's files and the temples' databases made ahead, in the temporary
      // folder (TMPDIR), beside the database being built.
      {SIGTERM, {"--temples", "20000", "--jobs", "8", "--sqlite", (dir_ / "t" / "t.db").string()}, dir_ / "t",
       ".duzavuru-batch.temple-", ""},
  };
  fs::create_directories(dir_ / "t");
  for (const auto& c : cases) {
    const fs::path err = dir_ / "stderr";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a shell starts a command in the foreground: both signals at their defaults.
      std::signal(SIGTERM, SIG_DFL);
      std::signal(SIGINT, SIG_DFL);
      setenv("TMPDIR", (dir_ / "t").c_str(), 1);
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

// The summary says all that makes the sample again: the version, the seed (the clock's too), the
// present day and every setting in effect under its name, as --set takes it (SurnameLimit as typed,
// a setting that fell back as the value used); and the files written, in the order written.
TEST_F(BatchTool, SummarySaysWhatMakesTheSampleAgain) {
  const fs::path a = dir_ / "a", b = dir_ / "b";
  const Result clock = run({"--set", "FounderHouseCount=3", "--set", "SurnameLimit=2", "--set", "HeirSonPct=abc",
                            "--set", "StartYear=1750", "-q", "--out", a.string()});
  ASSERT_EQ(clock.status, 0) << clock.err;
  EXPECT_EQ(summary_field(clock.out, "version"), std::string("\"") + duz::kVersion + "\"");
  const std::string seed = summary_field(clock.out, "seed");
  ASSERT_TRUE(std::regex_match(seed, std::regex("[0-9]+"))) << clock.out;
  EXPECT_LT(std::stoull(seed), uint64_t{1} << 53) << "a seed every JSON reader reads exactly";
  const std::string today = summary_field(clock.out, "today");
  ASSERT_TRUE(std::regex_match(today, std::regex("\"[0-9]{4}-[0-9]{2}-[0-9]{2}\""))) << clock.out;
  const std::vector<std::string> settings = summary_settings(clock.out);
  ASSERT_EQ(settings.size(), static_cast<std::size_t>(duz::kBoxCount)) << clock.out;
  for (int i = 0; i < duz::kBoxCount; ++i) {
    EXPECT_EQ(settings[static_cast<std::size_t>(i)].rfind(std::string(duz::box_specs()[static_cast<std::size_t>(i)].setting) + "=", 0), 0u)
        << settings[static_cast<std::size_t>(i)];
  }
  for (const char* in_effect : {"FounderHouseCount=3", "SurnameLimit=2", "HeirSonPct=90", "StartYear=1750", "HeirDaughterPct=5"}) {
    EXPECT_NE(std::find(settings.begin(), settings.end(), in_effect), settings.end()) << in_effect << " in " << clock.out;
  }
  EXPECT_EQ(summary_field(clock.out, "files"), "[\"" + (a / "persons.csv").string() + "\",\"" + (a / "houses.csv").string() +
                                                  "\",\"" + (a / "families.csv").string() + "\",\"" +
                                                  (a / "children.csv").string() + "\"]");

  // Its seed, present day and settings give the same files.
  std::vector<std::string> again = {"--seed", seed, "--today", today.substr(1, 10), "--out", b.string()};
  for (const std::string& set : settings) {
    again.push_back("--set");
    again.push_back(set);
  }
  const Result remade = run(again);
  ASSERT_EQ(remade.status, 0) << remade.err;
  EXPECT_TRUE(remade.err.empty()) << remade.err;
  EXPECT_EQ(read_all(b / "persons.csv"), read_all(a / "persons.csv"));
  EXPECT_EQ(read_all(b / "houses.csv"), read_all(a / "houses.csv"));
  EXPECT_EQ(summary_settings(remade.out), settings);
  EXPECT_EQ(summary_field(remade.out, "seed"), seed);

  // Every file written, in the order written; "-" as the name of standard output.
  const Result all = run({"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=4", "--out", a.string(),
                          "--register", "-", "--memorial", "2026", (dir_ / "m.csv").string(), "--sqlite",
                          (dir_ / "s.db").string(), "--chart", "2", (dir_ / "c.txt").string(), "--gedcom", "1",
                          (dir_ / "g\"1.ged").string()});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(summary_field(all.err, "files"),
            "[\"" + (a / "persons.csv").string() + "\",\"" + (a / "houses.csv").string() + "\",\"" +
                (a / "families.csv").string() + "\",\"" + (a / "children.csv").string() + "\",\"-\",\"" +
                (dir_ / "m.csv").string() + "\",\"" + (dir_ / "s.db").string() + "\",\"" + (dir_ / "c.txt").string() +
                "\",\"" + (dir_ / "g\\\"1.ged").string() + "\"]")
      << all.err;
}

// A setting whose text falls back says so in one line, with the setting, the text given and the
// value used; the run goes on as before. Accepted texts say nothing, and -q silences the warning.
TEST_F(BatchTool, SettingsThatFallBackAreWarnedOf) {
  const std::vector<std::string> base = {"--seed", "2", "--today", "2026-12-30", "--set", "StartYear=1900"};
  const struct {
    std::string set;
    std::string warning;  // the line after "duzavuru-batch: warning: setting "; empty: none
  } cases[] = {
      {"FounderHouseCount=abc", "FounderHouseCount=abc: not a whole number from 1 to 5109, 10 used"},
      {"FounderHouseCount=0", "FounderHouseCount=0: not a whole number from 1 to 5109, 10 used"},
      {"FounderHouseCount=-5", "FounderHouseCount=-5: not a whole number from 1 to 5109, 10 used"},
      {"FounderHouseCount=１０", "FounderHouseCount=１０: not a whole number from 1 to 5109, 10 used"},
      {"FounderHouseCount=", "FounderHouseCount=: not a whole number from 1 to 5109, 10 used"},
      {"FounderHouseCount=\x1B[2J", "FounderHouseCount=\\x1B[2J: not a whole number from 1 to 5109, 10 used"},
      {"HeirSonPct=101", "HeirSonPct=101: not a whole number from 0 to 100, 90 used"},
      {"SurnameLimit=1000", "SurnameLimit=1000: not a whole number from 0 to 999, 999 used"},
      {"FounderHouseCount=+7", ""},
      {"SurnameLimit=999", ""},
      {"HeirSonPct=0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--set", c.set});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.warning.empty() ? "" : "duzavuru-batch: warning: setting " + c.warning + "\n");
    EXPECT_EQ(summary_field(r.out, "houses").empty(), false) << r.out;
    args.push_back("-q");
    const Result quiet = run(args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(summary_field(quiet.out, "houses"), summary_field(r.out, "houses"));
  }
}

// --name=value is --name value, for options of one value and of two.
TEST_F(BatchTool, OptionsWithAnEqualsSign) {
  const auto args = [&](const fs::path& d, bool equals) {
    const auto opt = [&](const std::string& name, const std::string& v) {
      return equals ? std::vector<std::string>{name + "=" + v} : std::vector<std::string>{name, v};
    };
    std::vector<std::string> a;
    for (const auto& part : {opt("--seed", "6"), opt("--today", "2026-12-30"), opt("--set", "FounderHouseCount=5"),
                             opt("--out", d.string()), opt("--register", (d / "r.csv").string()),
                             opt("--chart", "2"), std::vector<std::string>{(d / "c.txt").string()},
                             opt("--memorial", "2026"), std::vector<std::string>{(d / "m.csv").string()},
                             opt("--encoding", "utf-8-bom")}) {
      a.insert(a.end(), part.begin(), part.end());
    }
    return a;
  };
  const Result spaced = run(args(dir_ / "s", false));
  const Result joined = run(args(dir_ / "j", true));
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  ASSERT_EQ(joined.status, 0) << joined.err;
  for (const char* f : {"persons.csv", "houses.csv", "r.csv", "c.txt", "m.csv"}) {
    ASSERT_TRUE(fs::exists(dir_ / "s" / f)) << f;
    EXPECT_EQ(read_all(dir_ / "j" / f), read_all(dir_ / "s" / f)) << f;
  }
  EXPECT_EQ(summary_settings(joined.out), summary_settings(spaced.out));
}

// --config FILE gives options by their long names and settings in its [set] table; the command
// line wins over the file, option by option and setting by setting. Both the TOML form and the INI
// form of a list (values after one another) are read.
TEST_F(BatchTool, ConfigFile) {
  const fs::path toml = dir_ / "run.toml", ini = dir_ / "run.ini";
  std::ofstream(toml) << "# a sample of three founding houses\n"
                         "seed = 8\n"
                         "today = \"2026-12-30\"\n"
                         "out = \"" << (dir_ / "f").string() << "\"\n"
                         "memorial = [2026, \"" << (dir_ / "f" / "m.csv").string() << "\"]\n"
                         "encoding = \"cp932\"\n"
                         "quiet = true\n"
                         "\n"
                         "[set]\n"
                         "FounderHouseCount = 3\n"
                         "StartYear = 1700\n"
                         "HeirSonPct = abc\n";
  std::ofstream(ini) << "seed=8\n"
                        "today=2026-12-30\n"
                        "out=" << (dir_ / "i").string() << "\n"
                        "memorial=2026 " << (dir_ / "i" / "m.csv").string() << "\n"
                        "encoding=cp932\n"
                        "q=true\n"
                        "[set]\n"
                        "FounderHouseCount=3\n"
                        "StartYear=1700\n"
                        "HeirSonPct=abc\n";
  const std::vector<std::string> same = {"--seed", "8", "--today", "2026-12-30", "--memorial", "2026", "m.csv",
                                         "--encoding", "cp932", "-q", "--set", "FounderHouseCount=3",
                                         "--set", "StartYear=1700", "--set", "HeirSonPct=abc"};
  const auto in = [&](const fs::path& d) {
    std::vector<std::string> a = same;
    a[6] = (d / "m.csv").string();
    a.insert(a.end(), {"--out", d.string()});
    return a;
  };
  ASSERT_EQ(run(in(dir_ / "c")).status, 0);
  for (const fs::path& file : {toml, ini}) {
    SCOPED_TRACE(file.filename().string());
    const fs::path d = dir_ / (file == toml ? "f" : "i");
    const Result r = run({"--config", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "quiet = true";
    for (const char* f : {"persons.csv", "houses.csv", "m.csv"}) {
      ASSERT_TRUE(fs::exists(d / f)) << f;
      EXPECT_EQ(read_all(d / f), read_all(dir_ / "c" / f)) << f;
    }
  }

  // The command line over the file: its seed and FounderHouseCount, the file's StartYear.
  const fs::path over = dir_ / "o";
  const Result r = run({"--config", toml.string(), "--seed", "9", "--out", over.string(), "--set", "FounderHouseCount=4",
                        "--encoding", "utf-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(summary_field(r.out, "seed"), "9");
  const std::vector<std::string> sets = summary_settings(r.out);
  for (const char* in_effect : {"FounderHouseCount=4", "StartYear=1700", "HeirSonPct=90"}) {
    EXPECT_NE(std::find(sets.begin(), sets.end(), in_effect), sets.end()) << in_effect << " in " << r.out;
  }
  const Result cli = run({"--seed", "9", "--today", "2026-12-30", "--set", "FounderHouseCount=4", "--set", "StartYear=1700",
                          "--set", "HeirSonPct=abc", "-q", "--out", (dir_ / "p").string()});
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(read_all(over / "persons.csv"), read_all(dir_ / "p" / "persons.csv"));
  EXPECT_TRUE(fs::exists(dir_ / "f" / "m.csv")) << "the file's memorial services, written where the file says";

  // A setting given in the file falls back with a warning too.
  const fs::path loud = dir_ / "loud.toml";
  std::ofstream(loud) << "seed = 1\ntoday = \"2026-12-30\"\n[set]\nFounderHouseCount = 0\n";
  const Result warned = run({"--config", loud.string()});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "duzavuru-batch: warning: setting FounderHouseCount=0: not a whole number from 1 to 5109, 10 used\n");
}

// What a --config file may not hold: every mistake is a bad option, one line naming the file and
// the key, and nothing is written.
TEST_F(BatchTool, BadConfigFiles) {
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"sed = 1\n", "bad.toml: unknown key: sed"},
      {"seed = 1\n[sets]\nStartYear = 1700\n", "bad.toml: unknown table: sets"},
      {"a.b = 1\n", "bad.toml: unknown key: a.b"},
      {"[set]\nStartYears = 1700\n", "bad.toml: unknown setting: StartYears"},
      {"[set]\nStartYear = 1700\nFounderHouseCount = 3\nStartYear = 1800\n", "bad.toml: setting given twice: StartYear"},
      {"[set]\nStartYear = [1700, 1800]\n", "bad.toml: setting StartYear takes one value"},
      {"seed = 1\ntoday = \"2026-12-30\"\nseed = 2\n", "bad.toml: key given twice: seed"},
      {"quiet = true\nq = false\n", "bad.toml: key given twice: q"},
      {"set = [\"StartYear=1700\"]\n", "bad.toml: unknown key: set"},
      {"config = \"other.toml\"\n", "bad.toml: unknown key: config"},
      {"help = true\n", "bad.toml: unknown key: help"},
      {"seed = [1, 2]\n", "--seed: takes one value"},
      {"chart = 2\n", "--chart: takes two values, HOUSE FILE"},
      {"seed = x\n", "--seed: not a non-negative integer: x"},
      {"encoding = \"utf-16\"\n", "--encoding: not utf-8, utf-8-bom or cp932: utf-16"},
      {"quiet = perhaps\n", "--quiet: not true or false: perhaps"},
      {"\x1B]0;t\x07 = 1\n", "bad.toml: unknown key: \\x1B]0;t\\x07"},
  };
  const fs::path file = dir_ / "bad.toml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(file) << c.text << "out = \"" << (dir_ / "never").string() << "\"\n";
    const Result r = run({"--config", file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "never"));
  }
  fs::create_directory(dir_ / "folder");
  fs::permissions(file, fs::perms::none);
  const bool root = geteuid() == 0;  // root reads a file without permissions
  const struct {
    fs::path name;
    std::string says;
  } unreadable[] = {
      {dir_ / "none.toml", "--config: cannot read " + (dir_ / "none.toml").string() + ": No such file or directory"},
      {dir_ / "folder", "--config: cannot read " + (dir_ / "folder").string() + ": a folder"},
      {root ? dir_ / "none.toml" : file,
       root ? "No such file" : "--config: cannot read " + file.string() + ": Permission denied"},
  };
  for (const auto& c : unreadable) {
    const Result r = run({"--config", c.name.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// --help lists every option and every setting with the numbers it accepts, the text it starts with
// and the value other texts give.
TEST_F(BatchTool, HelpListsOptionsAndSettings) {
  const Result r = run({"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(run({"-h"}).out, r.out);
  for (const char* option : {"--seed N", "--today YYYY-MM-DD", "--dict DIR", "--set NAME=TEXT", "--config FILE", "--out DIR",
                             "--chart HOUSE FILE", "--register FILE", "--memorial YEAR FILE", "--sqlite FILE",
                             "--gedcom HOUSES FILE", "--encoding utf-8|utf-8-bom|cp932", "-q,--quiet", "--version"}) {
    EXPECT_TRUE(r.out.find("\n  " + std::string(option) + " ") != std::string::npos ||
                r.out.find("\n  " + std::string(option) + "\n") != std::string::npos)
        << option;
  }
  for (const duz::BoxSpec& spec : duz::box_specs()) {
    const std::size_t at = r.out.find("\n  " + std::string(spec.setting) + " ");
    ASSERT_NE(at, std::string::npos) << spec.setting;
    // The line with its runs of spaces as one.
    std::string line;
    for (std::size_t i = at + 3; i < r.out.size() && r.out[i] != '\n'; ++i) {
      if (r.out[i] != ' ' || line.back() != ' ') line += r.out[i];
    }
    // StartYear's top is the year of --today.
    const std::string hi = spec.field == &duz::Settings::StartYear ? "T" : std::to_string(spec.hi);
    const std::string expected = spec.field == &duz::Settings::SurnameLimit
                                     ? "0 to S-1 S S-1"
                                     : std::to_string(spec.lo) + " to " + hi + " " + spec.initial + " " +
                                           std::to_string(spec.fallback);
    EXPECT_EQ(line, std::string(spec.setting) + " " + expected + " " + spec.caption);
  }
  EXPECT_NE(r.out.find("T: the year of --today"), std::string::npos);
}

namespace {

// The tool run with standard error on a terminal (standard output to a file): what the terminal
// received, and the exit status.
struct OnTerminal {
  int status = -1;
  std::string terminal;
  std::string out;
};

OnTerminal run_on_terminal(const fs::path& dir, const std::vector<std::string>& args) {
  OnTerminal t;
  const fs::path out = dir / "stdout";
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return t;
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    std::vector<std::string> all = {std::string(DUZ_BIN_DIR) + "/duzavuru-batch"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) t.terminal.append(buf, static_cast<std::size_t>(n));
  int raw = 0;
  waitpid(child, &raw, 0);
  close(master);
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  t.out = read_all(out);
  return t;
}

}  // namespace

// On a terminal, standard error carries one progress line rewritten in place: the run's stages and
// each file being written, cleared at the end; a warning comes before it. -q shows neither. (Not
// on a terminal, as in the other tests, standard error stays empty.)
TEST_F(BatchTool, ProgressLineOnATerminal) {
  const std::vector<std::string> args = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=20",
                                         "--set", "HeirSonPct=x", "--out", (dir_ / "o").string(), "--register",
                                         (dir_ / "r.csv").string(), "--sqlite", (dir_ / "s.db").string()};
  const OnTerminal t = run_on_terminal(dir_, args);
  ASSERT_EQ(t.status, 0) << t.terminal;
  EXPECT_TRUE(std::regex_match(t.out, std::regex(R"(\{"houses":.*\}\n)"))) << t.out;
  const std::string warning = "duzavuru-batch: warning: setting HeirSonPct=x: not a whole number from 0 to 100, 90 used\r\n";
  ASSERT_EQ(t.terminal.rfind(warning, 0), 0u) << t.terminal;
  const std::string line = t.terminal.substr(warning.size());
  std::size_t at = 0;
  for (const char* shown : {"\rfounding houses", "\rbranch houses", "\rposthumous names 0%", "\rposthumous names 99%",
                            "\rnatal-house links 0%", "\rwriting persons.csv and houses.csv",
                            "\rwriting the death register", "\rwriting the database",
                            "\rcounting people and families"}) {
    const std::size_t found = line.find(shown, at);
    ASSERT_NE(found, std::string::npos) << shown << " after " << at << " in " << line;
    at = found + 1;
  }
  EXPECT_EQ(line.find('\n'), std::string::npos) << "no line ends on the terminal";
  // Cleared: the last line written over with spaces, the cursor back at its start.
  const std::string last = "counting people and families";
  EXPECT_EQ(line.substr(line.rfind("\rcounting") + 1, last.size()), last);
  EXPECT_EQ(line.substr(line.size() - last.size() - 2), "\r" + std::string(last.size(), ' ') + "\r");

  std::vector<std::string> quiet = args;
  quiet.push_back("-q");
  const OnTerminal q = run_on_terminal(dir_, quiet);
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.terminal, "");
  EXPECT_EQ(summary_field(q.out, "persons"), summary_field(t.out, "persons"));
}

// --encoding writes every CSV file alike: utf-8 with no byte-order mark, utf-8-bom with one, cp932
// as the records' Shift-JIS bytes. Without it each file keeps its own (the pair without a mark, the
// register and the memorial services with one). The fields are the same texts in every encoding.
TEST_F(BatchTool, CsvEncodings) {
  const std::string bom = "\xEF\xBB\xBF";
  const char* files[] = {"persons.csv", "houses.csv", "r.csv", "m.csv"};
  const auto write = [&](const std::string& encoding) {
    const fs::path d = dir_ / (encoding.empty() ? "default" : encoding);
    std::vector<std::string> args = {"--seed", "1", "--today", "2026-12-30", "--set", "FounderHouseCount=10",
                                     "--out", d.string(), "--register", (d / "r.csv").string(),
                                     "--memorial", "2026", (d / "m.csv").string()};
    if (!encoding.empty()) args.insert(args.end(), {"--encoding", encoding});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> texts;
    for (const char* f : files) texts.push_back(read_all(d / f));
    return texts;
  };
  const std::vector<std::string> plain = write("");
  const struct {
    std::string encoding;
    bool marks[4];  // a byte-order mark on persons.csv, houses.csv, the register, the memorial services
  } cases[] = {
      {"", {false, false, true, true}},
      {"utf-8", {false, false, false, false}},
      {"utf-8-bom", {true, true, true, true}},
      {"cp932", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> texts = write(c.encoding);
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(c.encoding + " " + files[i]);
      const bool marked = texts[i].rfind(bom, 0) == 0;
      EXPECT_EQ(marked, c.marks[i]);
      const std::string body = texts[i].substr(marked ? bom.size() : 0);
      const std::string expected = plain[i].substr(plain[i].rfind(bom, 0) == 0 ? bom.size() : 0);
      if (c.encoding != "cp932") {
        EXPECT_EQ(body, expected);
        continue;
      }
      EXPECT_NE(body, expected) << "Japanese texts in Shift-JIS";
      auto rows = parse_csv(body);
      for (auto& row : rows) {
        for (std::string& field : row) field = duz::utf8(field);
      }
      EXPECT_EQ(rows, parse_csv(expected));
    }
  }
}
