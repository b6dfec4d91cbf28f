// The sample's CSV files: columns from the field tables, quoting, texts that do not convert, the
// families and their children, and a set of files that is either written whole or leaves what was
// there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "export/csv.h"
#include "export/register_csv.h"
#include "file_helpers.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "line_fixture.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "population/families.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using duz::test::write_file;
using duz::test::listing;
using namespace duz;

namespace {

class CsvWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = duz::test::new_store(8, 4);
    TDateRec2& p = s_->Persons[1];
    p.house = 2;
    p.home_house = 1;
    p.name = sj("太郎");
    p.sex = Sex::male;
    p.relation = sj("初代");
    p.remark = sj("先祖");
    p.birth = encode_date(1801, 2, 3);
    p.death_age = 70;
    p.death = encode_date(1871, 12, 31);
    p.kaimyou = sj("光院居士");
    p.married = encode_date(1821, 4, 5);
    p.marriage_age = 20;
    p.away = 1;
    p.natal_house = 3;
    p.went_to = 4;
    p.natal_person = 7;
    s_->PersonCount = 2;
    TDateRec& h = s_->Houses[1];
    h.surname = sj("山田");
    h.postal_code = "123-4567";
    h.phone = "03-123-4567";
    h.address2 = sj("本町");
    h.occupation = 4;
    h.district = 2;
    h.category = "2-1";
    h.remark = sj("大本家");
    h.name_holder = 1;
    h.main_house = 5;
    h.intellect = 21;
    h.wealth = 22;
    h.strength = 23;
    h.branch_depth = 6;
    h.block_starts = {1, 5};
    h.block_ends = {4};
    h.branch_count = 3;
    h.chart_mark = 1;
    s_->HouseCount = 1;
  }

  // The persons.csv row of person 1 after writing.
  std::string person_row() {
    const WriteResult r = write_sample_csv(*s_, dir_);
    EXPECT_TRUE(r.ok) << r.message;
    const std::string text = read_all(dir_ / "persons.csv");
    const std::size_t start = text.find("\r\n") + 2;
    return text.substr(start, text.size() - start - 2);
  }

  test::TempDir tmp_{"csv"};
  const fs::path& dir_ = tmp_.path();
  duz::test::StorePtr s_;
};

TEST_F(CsvWriter, HeadersAndRecords) {
  const WriteResult r = write_sample_csv(*s_, dir_);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(read_all(dir_ / "persons.csv"),
            "index,house,name,sex,relation,remark,birth,death_age,death,kaimyou,married,marriage_age,home_house,"
            "away,natal_house,went_to,natal_person\r\n"
            "1,2,太郎,男,初代,先祖,1801-02-03,70,1871-12-31,光院居士,1821-04-05,20,1,1,3,4,7\r\n");
  EXPECT_EQ(read_all(dir_ / "houses.csv"),
            "index,surname,postal_code,phone,address2,occupation,district,category,remark,name_holder,main_house,"
            "branch_count,intellect,wealth,strength,block_starts,block_ends,branch_depth,chart_mark\r\n"
            "1,山田,123-4567,03-123-4567,本町,4,2,2-1,大本家,1,5,3,21,22,23,\"1,5,\",\"4,\",6,1\r\n");
  // The lock file of the folder's writers stays, for the next one.
  EXPECT_EQ(listing(dir_), ".duzavuru.lock children.csv families.csv houses.csv persons.csv ");
}

TEST_F(CsvWriter, QuotingAndTextsThatDoNotConvert) {
  const struct {
    std::string name;      // Shift-JIS bytes stored
    std::string expected;  // the field as written
  } cases[] = {
      {"ab", "ab"},
      {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {sj("山田").substr(0, 3), "山\xEF\xBF\xBD"},  // half a double-byte character
      {"\x82", "\xEF\xBF\xBD"},
      {sj("花") + "," + sj("子"), "\"花,子\""},
  };
  for (const auto& c : cases) {
    s_->Persons[1].name = c.name;
    const std::string row = person_row();
    const std::string after_house = row.substr(std::string("1,2,").size());
    EXPECT_EQ(after_house.substr(0, c.expected.size() + 1), c.expected + ",") << c.expected;
  }
}

// The three encodings of a file: UTF-8 as above, the same bytes after a byte-order mark, or the
// records' Shift-JIS bytes unconverted (a half character stays the byte it is); the header and
// the quoting are the same in all three. Both the sample's pair and a file of the caller's own
// columns.
TEST_F(CsvWriter, Encodings) {
  s_->Persons[1].name = sj("花") + "," + sj("子");
  s_->Houses[1].surname = sj("山田").substr(0, 3);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string persons_header = persons_csv_header() + "\r\n";
  const std::string utf8_row = "1,2,\"花,子\",男,初代,先祖,1801-02-03,70,1871-12-31,光院居士,1821-04-05,20,1,1,3,4,7\r\n";
  const std::string sjis_row = sj("1,2,\"花,子\",男,初代,先祖,1801-02-03,70,1871-12-31,光院居士,1821-04-05,20,1,1,3,4,7\r\n");
  const std::string sjis_surname = "1," + sj("山田").substr(0, 3) + ",123-4567,";
  const struct {
    duz::CsvEncoding encoding;
    std::string persons;       // persons.csv whole
    std::string house_starts;  // the start of houses.csv's record
    std::string own_file;      // the caller's own file whole
  } cases[] = {
      {CsvEncoding::utf8, persons_header + utf8_row, "1,山\xEF\xBF\xBD,123-4567,", "a,b\r\n\"花,子\",1\r\n"},
      {CsvEncoding::utf8_bom, bom + persons_header + utf8_row, "1,山\xEF\xBF\xBD,123-4567,",
       bom + "a,b\r\n\"花,子\",1\r\n"},
      {CsvEncoding::cp932, persons_header + sjis_row, sjis_surname, "a,b\r\n" + sj("\"花,子\",1\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    const WriteResult r = write_sample_csv(*s_, dir_, c.encoding);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(read_all(dir_ / "persons.csv"), c.persons);
    const std::string houses = read_all(dir_ / "houses.csv");
    const std::size_t row = houses.find("\r\n") + 2;
    EXPECT_EQ(houses.substr(0, row), (c.encoding == CsvEncoding::utf8_bom ? bom : "") + houses_csv_header() + "\r\n");
    EXPECT_EQ(houses.substr(row, c.house_starts.size()), c.house_starts);

    ASSERT_TRUE(write_csv_file(dir_ / "own.csv", c.encoding, "a,b", 1, [](CsvRows& csv, std::size_t, std::size_t) {
                  csv.text(sj("花,子"));
                  csv.integer(1);
                  csv.end_row();
                }).ok);
    EXPECT_EQ(read_all(dir_ / "own.csv"), c.own_file);
  }
}

TEST_F(CsvWriter, UnwritableFolderReportsAndWritesNothing) {
  write_file(dir_ / "plain", "x");
  const WriteResult r = write_sample_csv(*s_, dir_ / "plain" / "out");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find((dir_ / "plain").string()), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("Not a directory"), std::string::npos) << r.message;
  EXPECT_EQ(read_all(dir_ / "plain"), "x");

  if (geteuid() != 0) {  // permissions do not stop the superuser
    fs::create_directories(dir_ / "ro");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const WriteResult ro = write_sample_csv(*s_, dir_ / "ro");
    EXPECT_FALSE(ro.ok);
    EXPECT_NE(ro.message.find("Permission denied"), std::string::npos) << ro.message;
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
  }
}

// A write that fails part way (here: the file-size limit, as a full disk would) keeps the pair that
// was there and leaves no temporary; the failure names the file and the system's reason.
TEST_F(CsvWriter, FailedWriteKeepsThePreviousPair) {
  write_file(dir_ / "persons.csv", "old persons");
  write_file(dir_ / "houses.csv", "old houses");
  // houses.csv larger than persons.csv, so that the limit strikes it after persons.csv was complete.
  s_ = duz::test::new_store(8, 3000);
  s_->Persons[1].name = sj("太郎");
  s_->PersonCount = 2;
  s_->HouseCount = 3000;
  for (int32_t h = 1; h <= 3000; ++h) s_->Houses[static_cast<std::size_t>(h)].remark = std::string(52, 'x');
  const std::size_t persons_size = [&] {
    const fs::path probe = dir_ / "probe";
    EXPECT_TRUE(write_sample_csv(*s_, probe).ok);
    const std::size_t n = fs::file_size(probe / "persons.csv");
    fs::remove_all(probe);
    return n;
  }();

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{persons_size + 100, persons_size + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult r = write_sample_csv(*s_, dir_);
    const std::string report = (r.ok ? "ok:" : "failed:") + r.message;
    (void)!write(fds[1], report.data(), report.size());
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);

  EXPECT_EQ(report.rfind("failed:cannot write " + (dir_ / "houses.csv").string() + ": File too large", 0), 0u)
      << report;
  EXPECT_EQ(read_all(dir_ / "persons.csv"), "old persons");
  EXPECT_EQ(read_all(dir_ / "houses.csv"), "old houses");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_TRUE(e.path().filename() == "persons.csv" || e.path().filename() == "houses.csv") << e.path();

  // Written whole, the new pair replaces the old one.
  ASSERT_TRUE(write_sample_csv(*s_, dir_).ok);
  EXPECT_EQ(fs::file_size(dir_ / "persons.csv"), persons_size);
  EXPECT_NE(read_all(dir_ / "houses.csv"), "old houses");
}

// A pair whose second file cannot take the new one (here a folder holds its name) is not written
// at all: the first keeps its old bytes and no temporary is left.
TEST_F(CsvWriter, PairThatCannotBePlacedWholeKeepsTheOldOne) {
  write_file(dir_ / "persons.csv", "old persons");
  fs::create_directories(dir_ / "houses.csv");
  write_file(dir_ / "houses.csv" / "inside", "x");
  const WriteResult r = write_sample_csv(*s_, dir_);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "cannot write " + (dir_ / "houses.csv").string() + ": Is a directory");
  EXPECT_EQ(read_all(dir_ / "persons.csv"), "old persons");
  EXPECT_EQ(read_all(dir_ / "houses.csv" / "inside"), "x");
  EXPECT_EQ(listing(dir_), "houses.csv persons.csv ");
}

// Files of the pair that are symbolic links: the files they name are replaced (or made), the links
// stay, and the bytes are those of a plain folder.
TEST_F(CsvWriter, SymbolicLinksOfThePairAreFollowed) {
  ASSERT_TRUE(write_sample_csv(*s_, dir_ / "plain").ok);
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "out");
  write_file(dir_ / "elsewhere" / "p.csv", "old persons");
  fs::create_symlink("../elsewhere/p.csv", dir_ / "out" / "persons.csv");
  fs::create_symlink(dir_ / "elsewhere" / "h.csv", dir_ / "out" / "houses.csv");  // not made yet
  const WriteResult r = write_sample_csv(*s_, dir_ / "out");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "persons.csv"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "houses.csv"));
  EXPECT_EQ(read_all(dir_ / "elsewhere" / "p.csv"), read_all(dir_ / "plain" / "persons.csv"));
  EXPECT_EQ(read_all(dir_ / "elsewhere" / "h.csv"), read_all(dir_ / "plain" / "houses.csv"));
  EXPECT_EQ(listing(dir_ / "elsewhere"), "h.csv p.csv ");
  EXPECT_EQ(listing(dir_ / "out"), ".duzavuru.lock children.csv families.csv houses.csv persons.csv ");
}

// Writers of the same folder place their pairs one at a time: while another holds the folder's
// lock, a complete pair waits and the old pair stays as it is.
TEST_F(CsvWriter, PairWaitsForTheFolderLock) {
  write_file(dir_ / "persons.csv", "old persons");
  write_file(dir_ / "houses.csv", "old houses");
  const int lock = open((dir_ / ".duzavuru.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(lock);  // the lock belongs to the parent's open file, which this descriptor would share
    _exit(write_sample_csv(*s_, dir_).ok ? 0 : 1);
  }

  // The child's request shows in the system's table of locks as one that waits ("->").
  bool waiting = false, ended = false;
  int status = 0;
  while (!waiting && !ended) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string number, arrow, kind, advisory, mode, pid;
      fields >> number >> arrow >> kind >> advisory >> mode >> pid;
      waiting = waiting || (arrow == "->" && kind == "FLOCK" && pid == std::to_string(child));
    }
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!waiting && !ended) usleep(1000);
  }
  EXPECT_TRUE(waiting) << "the writer did not wait for the lock";
  EXPECT_EQ(read_all(dir_ / "persons.csv"), "old persons");
  EXPECT_EQ(read_all(dir_ / "houses.csv"), "old houses");
  close(lock);
  if (!ended) waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_all(dir_ / "persons.csv").rfind("index,", 0), 0u);
  EXPECT_EQ(read_all(dir_ / "houses.csv").rfind("index,", 0), 0u);
}

// The families of the hand-made line as families.csv and children.csv: persons by their standing
// records (the repeat record 5 is 太郎, 1; the heir's record 3 is his head record 8; the bride's
// natal record 18 is her record 9), a divorce, a marriage that lasts (empty ended and end) and a
// block without a wife (0).
TEST(SampleCsv, FamiliesAndChildrenOfTheHandMadeLine) {
  char tmpl[] = "/tmp/duz-csv-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  auto s = test::make_line_store();
  s->Persons[13].death = encode_date(2030, 1, 1);
  s->Persons[12].death = s->Persons[14].death = encode_date(2031, 1, 1);
  s->Persons[17].sex = Sex::male;
  const WriteResult r = write_sample_csv(*s, dir);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(read_all(dir / "families.csv"),
            "family,house,husband,wife,married,ended,end\r\n"
            "1,1,1,2,1825-04-01,1830-05-05,死別\r\n"
            "2,1,1,6,1832-01-01,1850-03-01,死別\r\n"
            "3,1,8,9,1850-02-02,1885-01-01,死別\r\n"
            "4,2,7,12,1860-06-06,1871-01-01,離別\r\n"
            "5,2,13,12,1872-04-04,,\r\n"
            "6,3,16,0,1826-03-03,1870-01-01,死別\r\n");
  EXPECT_EQ(read_all(dir / "children.csv"),
            "family,child,order\r\n"
            "1,8,1\r\n"
            "1,4,2\r\n"
            "2,7,1\r\n"
            "3,10,1\r\n"
            "5,15,1\r\n"
            "6,9,1\r\n");
  fs::remove_all(dir);
}

// Rows of a CSV file without quoted cells, split at commas, after its header row.
std::vector<std::vector<std::string>> rows_of(const fs::path& file, std::string& header) {
  std::istringstream in(read_all(file));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  header = line.substr(0, line.size() - 1);
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.ends_with('\r'));
    line.pop_back();
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      cells.push_back(line.substr(start, comma - start));
    cells.push_back(line.substr(start));
    rows.push_back(std::move(cells));
  }
  return rows;
}

// On a generated sample the two files read back as the families the program derives, every child
// row names a family of families.csv and a person of persons.csv, and no person is a child twice.
TEST(SampleCsv, FamiliesOfAGeneratedSampleReadBack) {
  char tmpl[] = "/tmp/duz-csv-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  auto s = test::make_store(300'000, 3'000);
  BoxTexts boxes = test::boxes_with(*s, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(s->Today, 5);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  const WriteResult r = write_sample_csv(*s, dir);
  ASSERT_TRUE(r.ok) << r.message;

  const People people(*s);
  const std::vector<Family> families = families_of(*s, people);
  std::string header;
  const auto fams = rows_of(dir / "families.csv", header);
  EXPECT_EQ(header, families_csv_header());
  const auto kids = rows_of(dir / "children.csv", header);
  EXPECT_EQ(header, children_csv_header());
  ASSERT_EQ(fams.size(), families.size());
  const auto person = [&](int32_t record) { return std::to_string(record != 0 ? people.standing(record) : 0); };
  std::vector<std::vector<std::string>> expected_kids;
  for (std::size_t k = 0; k < families.size(); ++k) {
    const Family& f = families[k];
    const std::vector<std::string> expected = {
        std::to_string(k + 1), std::to_string(f.house), person(f.husband), person(f.wife),
        f.married != 0 ? iso_date(f.married) : "", f.end != MarriageEnd::none ? iso_date(f.ended) : "",
        test::u(end_text(f.end))};
    EXPECT_EQ(fams[k], expected) << k + 1;
    for (int32_t c = f.first_child; c <= f.last_child; ++c)
      expected_kids.push_back({std::to_string(k + 1), person(c), std::to_string(c - f.first_child + 1)});
  }
  EXPECT_EQ(kids, expected_kids);
  std::set<std::string> children;
  for (const auto& row : kids) {
    ASSERT_EQ(row.size(), 3u);
    const int64_t family = std::stoll(row[0]), child = std::stoll(row[1]);
    EXPECT_GE(family, 1);
    EXPECT_LE(family, static_cast<int64_t>(fams.size()));
    EXPECT_GE(child, 1);
    EXPECT_LT(child, s->PersonCount);
    EXPECT_TRUE(children.insert(row[1]).second) << "person " << row[1] << " is a child of two families";
  }
  fs::remove_all(dir);
}

// However the rows are cut into chunks and however many threads make them, every file has the
// bytes of one pass over the rows: the sample's four files, the register and the memorial services,
// in all three encodings. The chunks include one row each, a chunk count that is not a multiple of
// the formatters, and a last chunk shorter than the others.
TEST(SampleCsv, EveryChunkingWritesTheBytesOfOnePass) {
  test::TempDir tmp("csv-chunks");
  auto s = test::make_store(300'000, 3'000);
  BoxTexts boxes = test::boxes_with(*s, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(s->Today, 5);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  ASSERT_GT(s->PersonCount, 1000);
  const std::vector<int32_t> deceased = death_register(*s, RegisterOrder::by_death);
  const std::vector<Memorial> memorials = memorials_of_year(*s, deceased, 2026);
  ASSERT_GT(memorials.size(), 10u);
  const std::string address1 = sj("東京都中野区");
  const auto write_all = [&](const fs::path& dir, CsvEncoding encoding, const OrderedWriting& how) {
    ASSERT_TRUE(write_sample_csv(*s, dir, encoding, how).ok);
    ASSERT_TRUE(write_register_csv(*s, deceased, dir / "register.csv", encoding, how).ok);
    ASSERT_TRUE(write_memorial_csv(*s, memorials, address1, dir / "memorial.csv", encoding, how).ok);
  };
  const char* const names[] = {"persons.csv",  "houses.csv",   "families.csv",
                               "children.csv", "register.csv", "memorial.csv"};
  const OrderedWriting one_pass{std::size_t{1} << 30, 1};
  const OrderedWriting chunkings[] = {{1, 3}, {7, 2}, {10, 4}, {333, 3}, {16384, 0}};
  for (const CsvEncoding encoding : {CsvEncoding::utf8, CsvEncoding::utf8_bom, CsvEncoding::cp932}) {
    const fs::path expected = tmp.path() / "one-pass";
    write_all(expected, encoding, one_pass);
    for (const OrderedWriting& how : chunkings) {
      const fs::path dir = tmp.path() / ("chunks-" + std::to_string(how.chunk));
      write_all(dir, encoding, how);
      for (const char* name : names) {
        EXPECT_EQ(read_all(dir / name), read_all(expected / name))
            << name << " in chunks of " << how.chunk << ", encoding " << static_cast<int>(encoding);
      }
    }
  }
}

// A sample without records: every file is its header row alone.
TEST(SampleCsv, NoRecordsWriteHeadersOnly) {
  test::TempDir tmp("csv-empty");
  Store s(8, 4);
  s.PersonCount = 1;
  s.HouseCount = 0;
  ASSERT_TRUE(write_sample_csv(s, tmp.path()).ok);
  EXPECT_EQ(read_all(tmp.path() / "persons.csv"), persons_csv_header() + "\r\n");
  EXPECT_EQ(read_all(tmp.path() / "houses.csv"), houses_csv_header() + "\r\n");
  EXPECT_EQ(read_all(tmp.path() / "families.csv"), families_csv_header() + "\r\n");
  EXPECT_EQ(read_all(tmp.path() / "children.csv"), children_csv_header() + "\r\n");
  ASSERT_TRUE(write_register_csv(s, {}, tmp.path() / "register.csv").ok);
  EXPECT_EQ(read_all(tmp.path() / "register.csv"),
            "\xEF\xBB\xBFhouse,house_label,person,name,sex,kaimyou,death,death_wareki,death_age,relation,remark\r\n");
}

// A full disk under the register: the device's error, as for any file.
TEST(SampleCsv, RegisterOnAFullDiskFails) {
  auto s = test::make_line_store();
  const std::vector<int32_t> deceased = death_register(*s, RegisterOrder::by_death);
  ASSERT_FALSE(deceased.empty());
  const WriteResult r = write_register_csv(*s, deceased, "/dev/full", CsvEncoding::utf8, OrderedWriting{1, 2});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "cannot write /dev/full: No space left on device");
}

// The four files are placed together: when the third or the fourth cannot take its new file (a
// folder holds its name), none is replaced, persons.csv and houses.csv keep their old bytes and no
// temporary is left.
TEST(SampleCsv, SetThatCannotBePlacedWholeKeepsTheOldFiles) {
  for (const char* blocked : {"families.csv", "children.csv"}) {
    char tmpl[] = "/tmp/duz-csv-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    write_file(dir / "persons.csv", "old persons");
    write_file(dir / "houses.csv", "old houses");
    fs::create_directories(dir / blocked);
    const auto s = test::make_line_store();
    const WriteResult r = write_sample_csv(*s, dir);
    EXPECT_FALSE(r.ok) << blocked;
    EXPECT_EQ(r.message, "cannot write " + (dir / blocked).string() + ": Is a directory");
    EXPECT_EQ(read_all(dir / "persons.csv"), "old persons") << blocked;
    EXPECT_EQ(read_all(dir / "houses.csv"), "old houses") << blocked;
    EXPECT_EQ(listing(dir), std::string(blocked) + " houses.csv persons.csv ") << blocked;
    fs::remove_all(dir);
  }
}

// Each record kind's table lists every field once, in the order the files write them.
TEST(FieldTables, NamesInOrder) {
  std::string persons, houses;
  for (const auto& f : person_fields()) persons += std::string(f.name) + " ";
  for (const auto& f : house_fields()) houses += std::string(f.name) + " ";
  EXPECT_EQ(persons,
            "house name sex relation remark birth death_age death kaimyou married marriage_age home_house away "
            "natal_house went_to natal_person ");
  EXPECT_EQ(houses,
            "surname postal_code phone address2 occupation district category remark name_holder main_house "
            "branch_count intellect wealth strength block_starts block_ends branch_depth chart_mark ");
}

}  // namespace
