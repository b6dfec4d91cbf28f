// The batch tool's many-temple run: each temple is the one-temple run of its seed and settings,
// whatever the number of workers and however the run is split into shards.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "population/temples.h"
#include "temples_fixture.h"

namespace fs = std::filesystem;
using namespace duz::test;

namespace {

const std::vector<std::string> kRun = {"--seed", "7", "--today", "2026-12-30", "-q"};
const std::vector<std::string> kVary = {"--vary", "FounderHouseCount=3..12", "--vary", "StartYear=1760..1840"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Temples : public BatchTool {
 protected:
  // A run that must succeed.
  Result made(const std::vector<std::string>& args) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
};

TEST(TempleSeeds, AreTheSplitMix64OutputsOfTheRunSeedCutTo53Bits) {
  // The formula as the README gives it, for users who compute a temple's seed themselves.
  const auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  std::set<uint64_t> seen;
  for (const uint64_t run_seed : {uint64_t{0}, uint64_t{7}, ~uint64_t{0}}) {
    for (const int64_t k : {int64_t{1}, int64_t{2}, int64_t{9999}, duz::kLastTemple}) {
      const uint64_t expected =
          mix(run_seed + static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull) & ((uint64_t{1} << 53) - 1);
      EXPECT_EQ(duz::temple_seed(run_seed, k), expected) << run_seed << " " << k;
      seen.insert(duz::temple_seed(run_seed, k));
    }
  }
  EXPECT_EQ(seen.size(), 12u);
}

TEST(TempleRanges, ReadNOrAToB) {
  struct Case {
    const char* text;
    int64_t first, last;  // 0, 0: refused
  };
  const Case cases[] = {{"1", 1, 1},     {"250", 1, 250}, {"3..7", 3, 7},         {"7..7", 7, 7},
                        {"0", 0, 0},     {"8..7", 0, 0},  {"0..3", 0, 0},         {"-2", 0, 0},
                        {"3..", 0, 0},   {"..3", 0, 0},   {"1..100000000", 0, 0}, {"99999999", 1, 99'999'999},
                        {"2 ..3", 0, 0}, {"", 0, 0}};
  for (const Case& c : cases) {
    const auto r = duz::parse_temple_range(c.text);
    const duz::TempleRange none{0, 0};
    EXPECT_EQ(r.value_or(none).first, c.first) << c.text;
    EXPECT_EQ(r.value_or(none).last, c.last) << c.text;
  }
}

// One worker makes every temple in one store, one after another: each must still be exactly what a
// run of that temple alone makes, files and database tables alike.
TEST_F(Temples, EachTempleIsTheOneTempleRunOfItsSeedAndSettings) {
  const fs::path out = dir_ / "many", db = dir_ / "many.db";
  made(kRun + kVary +
       std::vector<std::string>{"--temples", "5", "--jobs", "1", "--out", out.string(), "--sqlite", db.string()});
  const std::vector<TempleListed> temples = temples_listed(out / "temples.csv");
  ASSERT_EQ(temples.size(), 5u);
  std::set<std::string> founders, seeds;
  for (const TempleListed& t : temples) {
    const std::string k = t.values.at("temple");
    SCOPED_TRACE("temple " + k);
    const int founding = std::stoi(t.values.at("FounderHouseCount")), start = std::stoi(t.values.at("StartYear"));
    EXPECT_TRUE(founding >= 3 && founding <= 12 && start >= 1760 && start <= 1840);
    founders.insert(t.values.at("FounderHouseCount"));
    seeds.insert(t.values.at("seed"));
    EXPECT_EQ(t.values.at("name"), "vuv " + k);

    const fs::path alone = dir_ / ("alone" + k), alone_db = dir_ / ("alone" + k + ".db");
    const Result r =
        made(t.remake + std::vector<std::string>{"-q", "--out", alone.string(), "--sqlite", alone_db.string()});
    EXPECT_EQ(summary_field(r.out, "persons"), t.values.at("persons"));
    EXPECT_EQ(summary_field(r.out, "houses"), t.values.at("houses"));
    char folder[32];
    std::snprintf(folder, sizeof folder, "temple-%05d", std::stoi(k));
    EXPECT_EQ(files_under(out / folder), files_under(alone));

    for (const std::string& table : temple_tables(db)) {
      EXPECT_EQ(
          query_rows(db, "SELECT " + columns_after_temple(db, table) + " FROM \"" + table + "\" WHERE temple = " + k),
          query_rows(alone_db, "SELECT * FROM \"" + table + "\""))
          << table;
    }
    for (const std::string view : {"register", "parents"}) {
      EXPECT_EQ(query_rows(db, "SELECT " + columns_after_temple(db, view) + " FROM " + view + " WHERE temple = " + k),
                query_rows(alone_db, "SELECT * FROM " + view))
          << view;
    }
  }
  EXPECT_GT(founders.size(), 1u) << "the varied settings differ between temples";
  EXPECT_EQ(seeds.size(), 5u);
  EXPECT_EQ(query_rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(query_rows(db, "PRAGMA foreign_key_check"), std::vector<std::string>{});
  EXPECT_EQ(query_rows(db, "SELECT count(*) FROM temples"), std::vector<std::string>{"5"});
}

TEST_F(Temples, TheOutputDoesNotDependOnTheNumberOfWorkers) {
  std::map<std::string, std::string> first_files;
  std::string first_db;
  for (const char* jobs : {"1", "2", "8"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    const fs::path out = dir_ / (std::string("out") + jobs), db = dir_ / (std::string("t") + jobs + ".db");
    const Result r = made(
        kRun + kVary +
        std::vector<std::string>{"--temples", "9", "--jobs", jobs, "--out", out.string(), "--sqlite", db.string()});
    EXPECT_EQ(summary_field(r.out, "jobs"), jobs);
    const auto files = files_under(out);
    EXPECT_EQ(files.size(), 9u * 5 + 1);  // four files and the lock of each folder, temples.csv
    if (first_files.empty()) {
      first_files = files;
      first_db = read_all(db);
      continue;
    }
    EXPECT_EQ(files, first_files);
    EXPECT_TRUE(read_all(db) == first_db) << "the database differs";
  }
}

// Shards 1..3 and 4..7 together are the run of 1..7: the same folders, temples.csv's rows in two
// parts, and every table's rows split by temple.
TEST_F(Temples, ShardsTogetherAreTheWholeRun) {
  const auto shard = [&](const std::string& range, const std::string& name) {
    made(kRun + kVary +
         std::vector<std::string>{"--temples", range, "--out", (dir_ / name).string(), "--sqlite",
                                  (dir_ / (name + ".db")).string()});
  };
  shard("7", "whole");
  shard("1..3", "a");
  shard("4..7", "b");
  auto whole = files_under(dir_ / "whole");
  auto parts = files_under(dir_ / "a");
  const auto b = files_under(dir_ / "b");
  const std::string list_a = parts["temples.csv"], list_b = b.at("temples.csv");
  parts.insert(b.begin(), b.end());
  const std::string list = whole["temples.csv"];
  whole.erase("temples.csv");
  parts.erase("temples.csv");
  EXPECT_EQ(parts, whole);
  const std::size_t header = list.find("\r\n") + 2;
  EXPECT_EQ(list, list_a + list_b.substr(header));

  const fs::path db = dir_ / "whole.db", a = dir_ / "a.db", bdb = dir_ / "b.db";
  std::vector<std::string> tables = temple_tables(db);
  tables.push_back("temples");
  for (const std::string& table : tables) {
    std::vector<std::string> split = query_rows(a, "SELECT * FROM \"" + table + "\"");
    const auto rest = query_rows(bdb, "SELECT * FROM \"" + table + "\"");
    split.insert(split.end(), rest.begin(), rest.end());
    EXPECT_EQ(query_rows(db, "SELECT * FROM \"" + table + "\""), split) << table;
  }
  for (const std::string table : {"occupations", "districts", "columns"}) {
    EXPECT_EQ(query_rows(db, "SELECT * FROM " + table), query_rows(bdb, "SELECT * FROM " + table)) << table;
  }
}

TEST_F(Temples, AConfigFileGivesTheTemplesAndTheirRanges) {
  write_file(dir_ / "run.toml",
             "temples = \"2..4\"\n"
             "temple-name = \"光明寺\"\n"
             "out = \"" +
                 (dir_ / "from_file").string() +
                 "\"\n"
                 "[set]\nHeirSonPct = 80\n"
                 "[vary]\nFounderHouseCount = \"3..12\"\nStartYear = \"1700..1750\"\n");
  // The command line's StartYear range wins over the file's; the file's other range stays.
  made(kRun + std::vector<std::string>{"--config", (dir_ / "run.toml").string(), "--vary", "StartYear=1760..1840"});
  made(kRun + kVary +
       std::vector<std::string>{"--temples", "2..4", "--temple-name", "光明寺", "--set", "HeirSonPct=80", "--out",
                                (dir_ / "from_line").string()});
  EXPECT_EQ(files_under(dir_ / "from_file"), files_under(dir_ / "from_line"));
  const auto temples = temples_listed(dir_ / "from_file" / "temples.csv");
  ASSERT_EQ(temples.size(), 3u);
  EXPECT_EQ(temples[0].values.at("name"), "光明寺 2");
  EXPECT_EQ(temples[2].values.at("HeirSonPct"), "80");
}

TEST_F(Temples, BadTempleOptionsExitWithStatus2AndOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--temples", "0"},
      {"--temples", "5..2"},
      {"--temples", "many"},
      {"--temples", "3", "--vary", "FounderHouseCount"},
      {"--temples", "3", "--vary", "FounderHouseCount=9..3"},
      {"--temples", "3", "--vary", "NoSuchSetting=1..3"},
      {"--temples", "3", "--vary", "FounderHouseCount=0..3"},  // below the setting's numbers
      {"--temples", "3", "--vary", "StartYear=1800..2100"},    // after --today
      {"--temples", "3", "--vary", "StartYear=1800..1850", "--vary", "StartYear=1700..1750"},
      {"--temples", "3", "--vary", "StartYear=1800..1850", "--set", "StartYear=1700"},
      {"--temples", "3", "--jobs", "0"},
      {"--temples", "3", "--register", "r.csv"},
      {"--temples", "3", "--gedcom", "1", "g.ged"},
      {"--vary", "StartYear=1800..1850"},
      {"--jobs", "2"},
      {"--postgres", "dbname=x"},
  };
  for (const auto& args : bad) {
    const Result r = run(kRun + args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST_F(Temples, AWriteThatFailsExitsWithStatus1AndLeavesNoDatabase) {
  write_file(dir_ / "file", "x");
  const std::vector<std::vector<std::string>> failing = {
      {"--out", (dir_ / "file").string()},
      {"--out", (dir_ / "file" / "below").string()},
      {"--sqlite", (dir_ / "missing" / "t.db").string()},
      {"--sqlite", (dir_ / "t.db").string(), "--out", (dir_ / "file").string()},
      // No server listens on this socket folder.
      {"--postgres", "host=" + (dir_ / "no-server").string() + " dbname=temples connect_timeout=5"},
  };
  for (const auto& args : failing) {
    const Result r = run(kRun + args + std::vector<std::string>{"--temples", "3"});
    EXPECT_EQ(r.status, 1) << args.back() << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "t.db"));
  EXPECT_EQ(listing(dir_), "file stderr stdout ");
}

}  // namespace
