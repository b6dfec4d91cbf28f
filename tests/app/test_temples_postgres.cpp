// The many-temple run into a real PostgreSQL server, started for the test in a temporary folder
// (initdb and pg_ctl as an unprivileged user, a Unix socket only): the rows, keys and links of
// every table, shards loaded one after another, and a temple the server refuses.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "temples_fixture.h"

namespace fs = std::filesystem;
using namespace duz::test;

namespace {

// The server programs of the newest PostgreSQL installed (Debian keeps them off the PATH).
fs::path server_programs() {
  fs::path newest;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl") &&
        (newest.empty() ||
         std::stoi(e.path().filename().string()) > std::stoi(newest.parent_path().filename().string()))) {
      newest = e.path() / "bin";
    }
  }
  return newest;
}

// Output of a shell command, with its exit status.
struct Shell {
  int status = -1;
  std::string out;
};
Shell shell(const std::string& cmd) {
  Shell s;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return s;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) s.out.append(buf, n);
  const int raw = pclose(p);
  s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return s;
}

const std::vector<std::string> kRun = {"--seed",
                                       "11",
                                       "--today",
                                       "2026-12-30",
                                       "-q",
                                       "--vary",
                                       "FounderHouseCount=3..9",
                                       "--vary",
                                       "StartYear=1780..1840"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TemplesPostgres : public BatchTool {
 protected:
  void SetUp() override {
    bin_ = server_programs();
    if (bin_.empty()) {
      // The setup script installs the server: on the CI machine its absence is a failure.
      if (std::getenv("CI") != nullptr) FAIL() << "no PostgreSQL server programs in /usr/lib/postgresql";
      GTEST_SKIP() << "no PostgreSQL server programs (Debian package postgresql)";
    }
    // The server refuses to run as root: as root, it runs as the package's user or as nobody.
    if (geteuid() == 0) {
      user_ = getpwnam("postgres") != nullptr ? "postgres" : "nobody";
      as_user_ = "runuser -u " + user_ + " -- ";
      fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    data_ = dir_ / "pg";
    fs::create_directory(data_);
    if (!user_.empty()) {
      ASSERT_EQ(shell("chown " + duz::test::quoted(user_) + " " + duz::test::quoted(data_.string())).status, 0);
    }
    const Shell init =
        shell(as_user_ + duz::test::quoted((bin_ / "initdb").string()) + " -D " +
              duz::test::quoted((data_ / "data").string()) + " -A trust -U duzavuru -E UTF8 --locale=C --no-sync");
    ASSERT_EQ(init.status, 0) << init.out;
    const Shell start =
        shell(as_user_ + duz::test::quoted((bin_ / "pg_ctl").string()) + " -D " +
              duz::test::quoted((data_ / "data").string()) + " -l " + duz::test::quoted((data_ / "log").string()) +
              " -w -o " + duz::test::quoted("-c listen_addresses='' -k " + data_.string() + " -F") + " start");
    ASSERT_EQ(start.status, 0) << start.out << duz::test::read_all(data_ / "log");
    started_ = true;
    const Shell db = psql("CREATE DATABASE temples", "postgres");
    ASSERT_EQ(db.status, 0) << db.out;
  }
  void TearDown() override {
    if (started_) {
      shell(as_user_ + duz::test::quoted((bin_ / "pg_ctl").string()) + " -D " +
            duz::test::quoted((data_ / "data").string()) + " -m immediate stop");
    }
  }

  std::string conninfo() const { return "host=" + data_.string() + " user=duzavuru dbname=temples"; }

  // One statement through psql: rows of columns joined by "|", NULL as "∅".
  Shell psql(const std::string& sql, const std::string& db = "temples") const {
    return shell("psql -X -A -t -q -v ON_ERROR_STOP=1 -P null=∅ -h " + duz::test::quoted(data_.string()) +
                 " -U duzavuru -d " + db + " -c " + duz::test::quoted(sql));
  }
  std::vector<std::string> rows(const std::string& sql) const {
    const Shell s = psql(sql);
    EXPECT_EQ(s.status, 0) << sql << ": " << s.out;
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = s.out.find('\n', from)) != std::string::npos; from = nl + 1) {
      lines.push_back(s.out.substr(from, nl - from));
    }
    return lines;
  }

  fs::path bin_, data_;
  std::string user_, as_user_;
  bool started_ = false;
};

TEST_F(TemplesPostgres, ShardsLoadEveryTableWithItsKeysAndLinks) {
  const fs::path all = dir_ / "all.db";
  ASSERT_EQ(run(kRun + std::vector<std::string>{"--temples", "5", "--sqlite", all.string()}).status, 0);
  for (const char* shard : {"1..3", "4..5"}) {
    const Result r = run(kRun + std::vector<std::string>{"--temples", shard, "--postgres", conninfo()});
    ASSERT_EQ(r.status, 0) << shard << ": " << r.err;
  }
  // Every table of the temples, row by row as the SQLite database holds them, and the shared
  // tables once.
  std::vector<std::string> tables = temple_tables(all);
  for (const std::string& table : tables) {
    const auto key = query_rows(all, "SELECT name FROM pragma_table_info('" + table + "') WHERE pk > 0 ORDER BY pk");
    std::string order;
    for (const std::string& k : key) order += (order.empty() ? "" : ", ") + ("\"" + k + "\"");
    const std::string select = "SELECT * FROM \"" + table + "\" ORDER BY " + order;
    EXPECT_EQ(rows(select), query_rows(all, select)) << table;
  }
  for (const std::string table : {"temples", "occupations", "districts", "columns"}) {
    EXPECT_EQ(rows("SELECT * FROM " + table + " ORDER BY 1, 2"),
              query_rows(all, "SELECT * FROM " + table + " ORDER BY 1, 2"))
        << table;
  }
  EXPECT_EQ(rows("SELECT * FROM register"), query_rows(all, "SELECT * FROM register"));
  EXPECT_EQ(rows("SELECT temple, count(*) FROM parents GROUP BY temple ORDER BY temple"),
            query_rows(all, "SELECT temple, count(*) FROM parents GROUP BY temple ORDER BY temple"));

  // The links are the SQLite database's, declared and checked by the server.
  const auto sqlite_links = query_rows(
      all,
      "SELECT count(*) FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND f.seq = 0");
  EXPECT_EQ(rows("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND convalidated AND connamespace = "
                 "'public'::regnamespace"),
            sqlite_links);
  EXPECT_EQ(rows("SELECT count(*) FROM persons p LEFT JOIN houses h ON h.temple = p.temple AND h.id = p.house "
                 "WHERE h.id IS NULL"),
            std::vector<std::string>{"0"});
  const Shell orphan = psql("INSERT INTO families (temple, family, house) VALUES (1, 99999, 99999)");
  EXPECT_NE(orphan.status, 0);
  EXPECT_NE(orphan.out.find("foreign key"), std::string::npos) << orphan.out;
}

// A temple the server refuses is undone whole, wherever its load failed; the temples before it
// stay, and the connection goes on to no other temple.
TEST_F(TemplesPostgres, ARefusedTempleLeavesNothingOfItself) {
  ASSERT_EQ(run(kRun + std::vector<std::string>{"--temples", "2", "--postgres", conninfo()}).status, 0);
  const auto before = rows("SELECT (SELECT count(*) FROM persons), (SELECT count(*) FROM houses)");

  // Temple 2 again: refused at its first row.
  Result r = run(kRun + std::vector<std::string>{"--temples", "2..3", "--postgres", conninfo()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("--postgres: temple 2: "), std::string::npos) << r.err;
  EXPECT_EQ(rows("SELECT temple FROM temples ORDER BY 1"), (std::vector<std::string>{"1", "2"}));

  // Temple 3 refused at its families, after its temple row, houses and persons were sent: a family
  // put there beforehand without its links' checks.
  ASSERT_EQ(
      psql("SET session_replication_role = replica; INSERT INTO families (temple, family, house) VALUES (3, 1, 1)")
          .status,
      0);
  r = run(kRun + std::vector<std::string>{"--temples", "3..4", "--postgres", conninfo()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--postgres: temple 3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("families"), std::string::npos) << r.err;
  EXPECT_EQ(rows("SELECT temple FROM temples ORDER BY 1"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(rows("SELECT (SELECT count(*) FROM persons), (SELECT count(*) FROM houses)"), before);
  EXPECT_EQ(rows("SELECT count(*) FROM persons WHERE temple >= 3"), std::vector<std::string>{"0"});

  // A database the server does not have.
  r = run(kRun + std::vector<std::string>{"--temples", "1", "--postgres",
                                          "host=" + data_.string() + " user=duzavuru dbname=missing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace
