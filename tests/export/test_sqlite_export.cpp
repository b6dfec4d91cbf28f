// The sample as a SQLite database, read back through the SQLite API: every field of every record
// against the store, the declared links and their check, the families, their children and the
// parents view, the columns the one-person rule adds, the tables sample, occupations, districts
// and columns, the register view, and failures that leave no database behind.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/data_dictionary.h"
#include "export/sqlite_export.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "line_fixture.h"
#include "population/death_register.h"
#include "population/families.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/store.h"
#include "temp_dir.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace duz;
using namespace duz::test;

namespace {

class Db {
 public:
  explicit Db(const fs::path& file) { EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK); }
  ~Db() { sqlite3_close(db_); }
  // Every row of a query, each column as text ("NULL" for a null).
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* t = sqlite3_column_text(st, c);
        row.emplace_back(t == nullptr ? "NULL" : reinterpret_cast<const char*>(t));
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteExport : public ::testing::Test {
 protected:
  std::string listing() {
    std::string names;
    for (const auto& e : fs::directory_iterator(dir_)) names += e.path().filename().string() + " ";
    return names;
  }
  test::TempDir tmp_{"sqlite"};
  const fs::path& dir_ = tmp_.path();
};

// The value a column must hold for field f of a record: links of 0 (or outside the records in use)
// as NULL, dates as ISO text, texts in UTF-8.
template <class Record>
std::string expected(const Field<Record>& f, const Record& r, bool link, int32_t limit) {
  std::string scratch;
  const FieldValue v = read_value(f, r, scratch);
  switch (f.kind) {
    case FieldKind::integer:
      if (link && (v.integer < 1 || v.integer > limit)) return "NULL";
      return std::to_string(v.integer);
    case FieldKind::date: return f.zero_unset && v.date == 0 ? "NULL" : iso_date(v.date);
    case FieldKind::text: return utf8(v.text);
  }
  return {};
}

template <class Record>
void compare_table(Db& db, const std::string& table, std::span<const Field<Record>> fields,
                   const std::map<std::string, int32_t>& links, int32_t count, const Record& (*at)(const Store&, int32_t),
                   const Store& s) {
  std::string columns = "id";
  for (const Field<Record>& f : fields) columns += ", " + std::string(f.name);
  const auto rows = db.rows("SELECT " + columns + " FROM " + table + " ORDER BY id");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(row.size(), fields.size() + 1);
    EXPECT_EQ(row[0], std::to_string(i));
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const auto l = links.find(std::string(fields[k].name));
      EXPECT_EQ(row[k + 1], expected(fields[k], at(s, i), l != links.end(), l != links.end() ? l->second : 0))
          << table << " " << i << " " << fields[k].name;
    }
  }
}

const TDateRec2& person_at(const Store& s, int32_t i) { return s.Persons[i]; }
const TDateRec& house_at(const Store& s, int32_t i) { return s.Houses[static_cast<std::size_t>(i)]; }

TEST_F(SqliteExport, GeneratedSampleReadsBackFieldByField) {
  auto s = make_store(300'000, 3'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(s->Today, 5);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  ASSERT_GT(s->PersonCount, 200);
  // A name holder left from an earlier run names a record no longer in use.
  s->Houses[2].name_holder = s->PersonCount + 10;

  std::vector<std::pair<int64_t, int64_t>> told;
  const WriteResult r = write_sample_sqlite(*s, dir_ / "sample.db", [&](int64_t done, int64_t total) { told.emplace_back(done, total); });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(listing(), "sample.db ");
  // The work counts every record written, copied and indexed: more than the records themselves.
  ASSERT_FALSE(told.empty());
  const int64_t total = told.front().second;
  EXPECT_GT(total, s->PersonCount - 1 + s->HouseCount);
  EXPECT_EQ(told.front(), std::make_pair(int64_t{0}, total));
  EXPECT_EQ(told.back(), std::make_pair(total, total));

  Db db(dir_ / "sample.db");
  const int32_t persons = s->PersonCount - 1, houses = s->HouseCount;
  compare_table<TDateRec2>(db, "persons", person_fields(),
                           {{"house", houses}, {"home_house", houses}, {"natal_house", houses}, {"went_to", houses},
                            {"natal_person", persons}},
                           persons, person_at, *s);
  compare_table<TDateRec>(db, "houses", house_fields(),
                          {{"main_house", houses}, {"name_holder", persons}, {"occupation", 10}, {"district", 9}},
                          houses, house_at, *s);
  EXPECT_EQ(db.rows("SELECT name_holder FROM houses WHERE id = 2")[0][0], "NULL");
  // An unset marriage date is NULL, and only that.
  int64_t unmarried = 0;
  for (int32_t i = 1; i <= persons; ++i) unmarried += s->Persons[i].married == 0;
  ASSERT_GT(unmarried, 0);
  EXPECT_EQ(db.rows("SELECT count(*) FROM persons WHERE married IS NULL")[0][0], std::to_string(unmarried));

  EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
  EXPECT_EQ(db.rows("PRAGMA integrity_check")[0][0], "ok");
  // The links are declared, and the columns people join on are indexed.
  std::set<std::string> declared;
  for (const std::string t : {"persons", "houses", "families", "children"}) {
    for (const auto& row : db.rows("PRAGMA foreign_key_list(" + t + ")")) declared.insert(t + "." + row[3] + "->" + row[2]);
  }
  EXPECT_EQ(declared, (std::set<std::string>{"houses.main_house->houses", "houses.name_holder->persons",
                                             "houses.occupation->occupations", "houses.district->districts",
                                             "persons.house->houses", "persons.home_house->houses",
                                             "persons.natal_house->houses", "persons.went_to->houses",
                                             "persons.natal_person->persons", "persons.person->persons",
                                             "families.house->houses", "families.husband->persons",
                                             "families.wife->persons", "children.family->families",
                                             "children.child->persons"}));
  const auto plan = db.rows("EXPLAIN QUERY PLAN SELECT * FROM persons WHERE natal_person = 7");
  ASSERT_FALSE(plan.empty());
  EXPECT_NE(plan[0].back().find("USING INDEX"), std::string::npos) << plan[0].back();
  EXPECT_EQ(db.rows("SELECT typeof(birth), typeof(death_age), typeof(id) FROM persons WHERE id = 1")[0],
            (std::vector<std::string>{"text", "integer", "integer"}));
}

// 20 founding houses from 1600: some 250 000 records, written in several slices.
auto twenty_houses() {
  auto s = make_store(1'000'000, 20'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "20"}, {Box::StartYear, "1600"}});
  FixedClock clock(s->Today, 3);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  return s;
}

// A sample large enough to be written by several threads reads back whole, in index order.
TEST_F(SqliteExport, LargeSampleReadsBackWhole) {
  auto s = twenty_houses();
  ASSERT_GT(s->PersonCount, 200'001);  // two slices at least
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "large.db").ok);
  Db db(dir_ / "large.db");
  const int32_t persons = s->PersonCount - 1, houses = s->HouseCount;
  compare_table<TDateRec2>(db, "persons", person_fields(),
                           {{"house", houses}, {"home_house", houses}, {"natal_house", houses}, {"went_to", houses},
                            {"natal_person", persons}},
                           persons, person_at, *s);
  // same_person holds exactly the records that show a person again.
  const std::vector<int32_t> same = same_person_as(*s);
  int64_t copies = 0;
  for (int32_t i = 1; i <= persons; ++i) copies += same[static_cast<std::size_t>(i)] != i;
  EXPECT_EQ(db.rows("SELECT count(*) FROM same_person")[0][0], std::to_string(copies));
  EXPECT_EQ(db.rows("SELECT count(*) FROM same_person WHERE person >= id")[0][0], "0");
  // life_record names the record standing for every person whose life is not its first record's.
  const std::vector<int32_t> life = life_records(*s, same);
  int64_t elsewhere = 0, divorce_only = 0;
  for (int32_t i = 1; i <= persons; ++i) {
    const int32_t l = life[static_cast<std::size_t>(i)];
    elsewhere += same[static_cast<std::size_t>(i)] == i && l != i;
    divorce_only += same[static_cast<std::size_t>(i)] == i && l == 0;
  }
  ASSERT_GT(elsewhere, divorce_only);
  EXPECT_EQ(db.rows("SELECT count(*), count(record) FROM life_record")[0],
            (std::vector<std::string>{std::to_string(elsewhere), std::to_string(elsewhere - divorce_only)}));
  EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
  EXPECT_EQ(listing(), "large.db ");
}

// The progress told to the caller follows the work through every phase, the copies and the index
// builds included: it starts at 0 and keeps one total, never goes back and reaches the total only
// with the last report; and its total holds the copies and index builds (a writer that counts only
// the rows it binds sits at 99 % for half its time).
TEST_F(SqliteExport, ProgressFollowsEveryPhase) {
  auto s = twenty_houses();
  struct Report {
    int64_t done, total;
  };
  std::vector<Report> reports;
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "p.db", [&reports](int64_t done, int64_t total) {
                reports.push_back({done, total});
              }).ok);
  ASSERT_GE(reports.size(), 3u);
  const int64_t total = reports.front().total;
  ASSERT_GT(total, s->PersonCount);
  EXPECT_EQ(reports.front().done, 0);
  EXPECT_EQ(reports.back().done, total);
  for (std::size_t k = 1; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].total, total);
    EXPECT_GE(reports[k].done, reports[k - 1].done) << "report " << k;
    if (k + 1 < reports.size()) {
      EXPECT_LT(reports[k].done, total) << "report " << k;
    }
  }
  // Every row counts when it is written and again when it is copied in, and each index built passes
  // its table's rows once more: a total of the rows written alone would leave the bar at its end
  // while the copies and the index builds still run.
  const int64_t rows = int64_t{s->PersonCount - 1} + s->HouseCount;
  EXPECT_GE(total, 2 * rows);
}

// The register lists each deceased person once, in order of death, by the record that stands for the
// person: the heir 一郎 by his head record 8, the bride よね by her own record rather than the
// natal one, the branch founder 二郎, divorced in his new house, by his record in the main house. A
// divorce is not a death, and the living are not listed.
TEST_F(SqliteExport, RegisterListsEachDeceasedPersonOnce) {
  auto s = make_line_store();
  s->Persons[15].death = encode_date(2030, 1, 1);  // still alive
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "line.db").ok);
  Db db(dir_ / "line.db");
  std::vector<std::string> listed;
  for (const auto& row : db.rows("SELECT id, record, name, surname, death, house FROM register")) {
    listed.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4] + " " + row[5]);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "2 2 花 山田 1830-05-05 1", "1 1 太郎 山田 1850-03-01 1", "6 6 竹 山田 1860-04-04 1",
                        "10 10 三郎 山田 1860-08-08 1", "16 16 次郎 鈴木 1870-01-01 3", "17 17 つる 鈴木 1875-05-05 3",
                        "3 8 一郎 山田 1885-01-01 1", "4 4 梅 山田 1890-09-09 1", "9 9 よね 山田 1899-12-01 1",
                        "7 7 二郎 山田 1900-10-10 2", "13 13 新吉 山田 1910-03-03 2", "12 12 さく 山田 1920-01-01 2"}));
}

// The register of the program and the database's view list the same people, by the same records,
// in the same order.
TEST_F(SqliteExport, RegisterViewIsTheRegister) {
  const auto check = [&](const Store& s, const std::string& name) -> std::string {
    const WriteResult w = write_sample_sqlite(s, dir_ / name);
    EXPECT_TRUE(w.ok) << w.message;
    Db db(dir_ / name);
    const std::vector<int32_t> same = same_person_as(s);
    std::vector<std::vector<std::string>> expected;
    for (const int32_t p : death_register(s, RegisterOrder::by_death)) {
      expected.push_back({std::to_string(same[static_cast<std::size_t>(p)]), std::to_string(p)});
    }
    EXPECT_EQ(db.rows("SELECT id, record FROM register"), expected) << name;
    return db.rows("SELECT count(*) FROM life_record WHERE record IS NULL")[0][0];
  };
  check(*make_line_store(), "line.db");

  auto s = make_store(300'000, 3'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(s->Today, 5);
  RunHost host;
  create_sample(*s, host, boxes, clock);
  // The sample has persons known only by a divorce, whom the view must leave out.
  EXPECT_NE(check(*s, "sample.db"), "0");
}

StorePtr generated(uint64_t seed, RunOutcome* outcome = nullptr) {
  auto s = make_store(300'000, 3'000);
  BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}, {Box::HeirSonPct, "abc"}});
  FixedClock clock(s->Today, seed);
  RunHost host;
  const RunOutcome o = create_sample(*s, host, boxes, clock);
  if (outcome != nullptr) *outcome = o;
  return s;
}

std::string null_or(int32_t v) { return v != 0 ? std::to_string(v) : "NULL"; }

// The tables families and children hold the families the program derives, with persons as
// standing records and NULL for what is missing or not set; the view parents gives each child
// its family's husband and wife; the columns person and alive follow the one-person rule.
TEST_F(SqliteExport, FamiliesChildrenParentsAndPersonsOfAGeneratedSample) {
  const auto s = generated(5);
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "sample.db").ok);
  Db db(dir_ / "sample.db");
  const People people(*s);
  const std::vector<Family> families = families_of(*s, people);
  std::vector<std::vector<std::string>> fams, kids, parents;
  for (std::size_t k = 0; k < families.size(); ++k) {
    const Family& f = families[k];
    const auto person = [&](int32_t r) { return null_or(r != 0 ? people.standing(r) : 0); };
    fams.push_back({std::to_string(k + 1), std::to_string(f.house), person(f.husband), person(f.wife),
                    f.married != 0 ? iso_date(f.married) : "NULL", f.end != MarriageEnd::none ? iso_date(f.ended) : "NULL",
                    f.end != MarriageEnd::none ? u(end_text(f.end)) : "NULL"});
    for (int32_t c = f.first_child; c <= f.last_child; ++c) {
      kids.push_back({std::to_string(k + 1), person(c), std::to_string(c - f.first_child + 1)});
      parents.push_back({person(c), person(f.husband), person(f.wife)});
    }
  }
  ASSERT_GT(fams.size(), 100u);
  EXPECT_EQ(db.rows("SELECT family, house, husband, wife, married, ended, end FROM families ORDER BY family"), fams);
  EXPECT_EQ(db.rows("SELECT family, child, \"order\" FROM children ORDER BY family, \"order\""), kids);
  std::sort(parents.begin(), parents.end());
  auto view = db.rows("SELECT person, father, mother FROM parents");
  std::sort(view.begin(), view.end());
  EXPECT_EQ(view, parents);
  // offspring: each parent of each child once, in the order of its key (compared as numbers).
  std::set<std::pair<int64_t, int64_t>> pairs;
  for (const auto& row : parents) {
    for (const std::size_t p : {1u, 2u}) {
      if (row[p] != "NULL") pairs.insert({std::stoll(row[p]), std::stoll(row[0])});
    }
  }
  std::vector<std::vector<std::string>> offspring;
  for (const auto& [parent, child] : pairs) offspring.push_back({std::to_string(parent), std::to_string(child)});
  EXPECT_EQ(db.rows("SELECT parent, child FROM offspring"), offspring);
  EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

  std::vector<std::vector<std::string>> persons;
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    const int32_t life = people.life[static_cast<std::size_t>(people.same[static_cast<std::size_t>(i)])];
    const std::string alive = life == 0 ? "NULL" : s->Persons[life].death > s->Today ? "1" : "0";
    persons.push_back({std::to_string(i), std::to_string(people.standing(i)), alive});
  }
  const auto person_rows = db.rows("SELECT id, person, alive FROM persons ORDER BY id");
  EXPECT_EQ(person_rows, persons);
  std::set<std::string> alive_values;
  for (const auto& row : person_rows) alive_values.insert(row[2]);
  EXPECT_EQ(alive_values, (std::set<std::string>{"0", "1", "NULL"}));
}

// The look-ups people make of a person's family are index searches, never a scan of a table: the
// parents of a person, the children of a couple, the spouses of a person, the register of a year.
TEST_F(SqliteExport, FamilyLookUpsUseIndexes) {
  ASSERT_TRUE(write_sample_sqlite(*make_line_store(), dir_ / "line.db").ok);
  Db db(dir_ / "line.db");
  const char* queries[] = {
      "SELECT father, mother FROM parents WHERE person = 8",
      "SELECT c.child FROM families f JOIN children c ON c.family = f.family WHERE f.husband = 1 AND f.wife = 2",
      "SELECT wife FROM families WHERE husband = 1 UNION SELECT husband FROM families WHERE wife = 1",
      "SELECT * FROM register WHERE death BETWEEN '1850-01-01' AND '1850-12-31'",
      "WITH RECURSIVE d(p) AS (SELECT 1 UNION SELECT o.child FROM d JOIN offspring o ON o.parent = d.p ORDER BY 1) "
      "SELECT count(*) FROM d",
      "WITH RECURSIVE d(p) AS (SELECT 1 UNION SELECT c.child FROM d JOIN families f ON f.husband = d.p "
      "JOIN children c ON c.family = f.family UNION SELECT c.child FROM d JOIN families f ON f.wife = d.p "
      "JOIN children c ON c.family = f.family ORDER BY 1) SELECT count(*) FROM d",
  };
  for (const char* q : queries) {
    for (const auto& step : db.rows(std::string("EXPLAIN QUERY PLAN ") + q)) {
      const std::string& detail = step.back();
      const bool scans_table = detail.starts_with("SCAN ") && detail != "SCAN d" && detail != "SCAN sample" &&
                               detail != "SCAN CONSTANT ROW";
      EXPECT_FALSE(scans_table) << q << ": " << detail;
    }
  }
  // The hand-made line: 一郎 (8) is the son of 太郎 (1) and 花 (2); 太郎 married 花 and 竹 (6), the
  // latter through his repeat record 5; 太郎's descendants are 一郎, 梅, 二郎, 三郎 and himself.
  EXPECT_EQ(db.rows(queries[0]), (std::vector<std::vector<std::string>>{{"1", "2"}}));
  EXPECT_EQ(db.rows(queries[1]), (std::vector<std::vector<std::string>>{{"8"}, {"4"}}));
  EXPECT_EQ(db.rows(queries[2]), (std::vector<std::vector<std::string>>{{"2"}, {"6"}}));
  EXPECT_EQ(db.rows(queries[4])[0][0], "5");
  EXPECT_EQ(db.rows(queries[5])[0][0], "5");
}

// How the sample was made and what it holds: the program's version, the seed of its run (none for
// tables no run filled), Today, every setting as typed (a fallback as the value it fell back to) and the
// counts; the names of the occupation and district codes.
TEST_F(SqliteExport, SampleAndLookUpTables) {
  RunOutcome outcome;
  const auto s = generated(5, &outcome);
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "seeded.db").ok);
  ASSERT_TRUE(write_sample_sqlite(*make_line_store(), dir_ / "unseeded.db").ok);
  Db db(dir_ / "seeded.db");
  const auto sample = db.rows("SELECT * FROM sample");
  ASSERT_EQ(sample.size(), 1u);
  std::vector<std::string> names;
  for (const auto& col : db.rows("PRAGMA table_info(sample)")) names.push_back(col[1]);
  ASSERT_EQ(names.size(), sample[0].size());
  std::map<std::string, std::string> got;
  for (std::size_t k = 0; k < names.size(); ++k) got[names[k]] = sample[0][k];

  const People people(*s);
  int64_t persons = 0, living = 0;
  for (int32_t i = 1; i < s->PersonCount; ++i) {
    if (people.same[static_cast<std::size_t>(i)] != i) continue;
    ++persons;
    const int32_t l = people.life[static_cast<std::size_t>(i)];
    living += l != 0 && s->Persons[l].death > s->Today;
  }
  std::map<std::string, std::string> expected = {
      {"version", kVersion},
      {"seed", "5"},
      {"today", "2026-12-30"},
      {"houses", std::to_string(s->HouseCount)},
      {"persons", std::to_string(s->PersonCount - 1)},
      {"people", std::to_string(persons)},
      {"families", std::to_string(families_of(*s, people).size())},
      {"deceased", std::to_string(death_register(*s, RegisterOrder::by_death).size())},
      {"living", std::to_string(living)},
      {"extinct", std::to_string(outcome.extinct)},
      {"surviving", std::to_string(outcome.surviving)},
      {"capacity_full", "0"},
  };
  for (const BoxSpec& b : box_specs())
    expected[b.setting] = std::to_string(s->settings.typed[static_cast<std::size_t>(&b - box_specs().data())]);
  EXPECT_EQ(got, expected);
  // deaths lists every person with a life of their own, in order of death.
  EXPECT_EQ(db.rows("SELECT count(*) FROM deaths")[0][0],
            std::to_string(std::stoll(expected["deceased"]) + std::stoll(expected["living"])));
  EXPECT_EQ(db.rows("SELECT count(*) FROM deaths d JOIN persons p ON p.id = d.person "
                    "WHERE p.person <> p.id OR p.alive IS NULL OR p.death <> d.death")[0][0],
            "0");
  EXPECT_EQ(got["FounderHouseCount"], "12");
  EXPECT_EQ(got["HeirSonPct"], "90");  // "abc" fell back
  EXPECT_EQ(got["StartYear"], "1800");
  EXPECT_EQ(Db(dir_ / "unseeded.db").rows("SELECT seed FROM sample")[0][0], "NULL");

  std::vector<std::vector<std::string>> occupations, districts;
  for (std::size_t i = 1; i < s->OccupationNames.size(); ++i)
    occupations.push_back({std::to_string(i), u(s->OccupationNames[i])});
  for (std::size_t i = 1; i < s->DistrictNames.size(); ++i)
    districts.push_back({std::to_string(i), u(s->DistrictNames[i])});
  EXPECT_EQ(db.rows("SELECT id, name FROM occupations ORDER BY id"), occupations);
  EXPECT_EQ(db.rows("SELECT id, name FROM districts ORDER BY id"), districts);
  EXPECT_EQ(occupations[0][1], "百姓");
  EXPECT_EQ(districts[4][1], "賤ヶ岳");
}

// The register view takes Today from the table sample: a database whose Today is moved back lists
// only those who had died by then.
TEST_F(SqliteExport, RegisterReadsTodayFromSample) {
  ASSERT_TRUE(write_sample_sqlite(*make_line_store(), dir_ / "line.db").ok);
  sqlite3* rw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "line.db").c_str(), &rw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(rw, "UPDATE sample SET today = '1860-05-01'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(rw);
  Db db(dir_ / "line.db");
  EXPECT_EQ(db.rows("SELECT record, death FROM register"),
            (std::vector<std::vector<std::string>>{{"2", "1830-05-05"}, {"1", "1850-03-01"}, {"6", "1860-04-04"}}));
}

// The table columns describes every column of every table and view, in their order, with the text
// of the data dictionary.
TEST_F(SqliteExport, ColumnsDescribeEveryTableAndView) {
  ASSERT_TRUE(write_sample_sqlite(*make_line_store(), dir_ / "line.db").ok);
  Db db(dir_ / "line.db");
  std::vector<std::vector<std::string>> actual, described;
  for (const auto& t : db.rows("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name")) {
    for (const auto& col : db.rows("PRAGMA table_info(\"" + t[0] + "\")")) actual.push_back({t[0], col[1]});
  }
  for (const auto& row : db.rows("SELECT \"table\", \"column\" FROM columns ORDER BY \"table\", rowid"))
    described.push_back(row);
  EXPECT_EQ(described, actual);
  std::vector<std::vector<std::string>> texts, docs;
  for (const ColumnDoc& c : column_docs()) {
    if (c.in != ColumnIn::file) docs.push_back({c.table, c.column, c.description});
  }
  EXPECT_EQ(db.rows("SELECT \"table\", \"column\", description FROM columns ORDER BY rowid"), docs);
}

TEST_F(SqliteExport, FailuresLeaveNoDatabase) {
  auto s = make_line_store();
  const WriteResult missing = write_sample_sqlite(*s, dir_ / "no" / "x.db");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find((dir_ / "no" / "x.db").string()), std::string::npos) << missing.message;
  EXPECT_EQ(listing(), "");

  // A write that fails part way (the file-size limit, as a full disk would) keeps what was under the
  // name and leaves no temporary.
  { std::ofstream(dir_ / "x.db") << "old"; }
  auto big = make_store(300'000, 3'000);
  BoxTexts boxes = boxes_with(*big, {{Box::FounderHouseCount, "12"}});
  FixedClock clock(big->Today, 5);
  RunHost host;
  create_sample(*big, host, boxes, clock);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{40'000, 40'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult r = write_sample_sqlite(*big, dir_ / "x.db");
    const bool named = r.message.find((dir_ / "x.db").string()) != std::string::npos;
    _exit(r.ok ? 1 : named ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: the message does not name the file";
  EXPECT_EQ(listing(), "x.db ");
  std::ifstream in(dir_ / "x.db");
  std::string old;
  in >> old;
  EXPECT_EQ(old, "old");

  // Replaced whole when the write succeeds.
  ASSERT_TRUE(write_sample_sqlite(*s, dir_ / "x.db").ok);
  Db db(dir_ / "x.db");
  EXPECT_EQ(db.rows("SELECT count(*) FROM persons")[0][0], "18");
}

}  // namespace
