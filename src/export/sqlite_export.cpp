#include "export/sqlite_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/data_dictionary.h"
#include "export/utf8_texts.h"
#include "generation/extinction.h"
#include "platform/parallel.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/families.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/settings.h"
#include "population/store.h"
#include "version.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

// How a link column is indexed. Building an index reads the whole person table, one to two
// seconds per index on a full table, so only the columns that lists are made from get one: the
// members of a house, the branches of a house, its name holder, the natal record of a spouse. A
// natal house or a house gone to is reached through the record's own row, and the house of a
// record's block (home_house) is its house but for a branch founder's first record.
enum class Indexed : std::uint8_t { no, all, not_null };

// Columns that hold the index of another record. A 0 (no link) becomes NULL, and so does an index
// outside the records in use (a house's name holder may still name a record of an earlier run).
struct Link {
  std::string_view table;   // the table whose record the field names
  std::string_view column;  // the field
  std::string_view target;  // the table it refers to
  Indexed indexed;          // not_null: set in few records, the index leaves out the NULLs
};
constexpr std::array<Link, 9> kLinks = {{
    {"persons", "house", "houses", Indexed::all},
    {"persons", "home_house", "houses", Indexed::no},
    {"persons", "natal_house", "houses", Indexed::no},
    {"persons", "went_to", "houses", Indexed::no},
    {"persons", "natal_person", "persons", Indexed::not_null},
    {"houses", "occupation", "occupations", Indexed::no},
    {"houses", "district", "districts", Indexed::no},
    {"houses", "main_house", "houses", Indexed::not_null},
    {"houses", "name_holder", "persons", Indexed::all},
}};

// The last index of the records a link may name.
int64_t last_of(const Store& s, std::string_view target) {
  if (target == "houses") return s.HouseCount;
  if (target == "persons") return s.PersonCount - 1;
  if (target == "occupations") return static_cast<int64_t>(s.OccupationNames.size()) - 1;
  return static_cast<int64_t>(s.DistrictNames.size()) - 1;
}

const Link* link_of(std::string_view table, std::string_view column) {
  for (const Link& l : kLinks) {
    if (l.table == table && l.column == column) return &l;
  }
  return nullptr;
}

std::string_view sql_type(FieldKind k) {
  switch (k) {
    case FieldKind::integer: return "INTEGER";
    case FieldKind::date: return "TEXT";
    case FieldKind::text: return "TEXT";
  }
  return "TEXT";
}

// Columns of the persons table after the records' fields, which the one-person rule gives.
constexpr const char* kPersonColumns = ", person INTEGER NOT NULL REFERENCES persons(id), alive INTEGER";
constexpr int kPersonColumnCount = 2;

template <class Record>
std::string create_table(std::string_view table, std::span<const Field<Record>> fields, std::string_view more = {}) {
  std::string sql = "CREATE TABLE " + std::string(table) + " (id INTEGER PRIMARY KEY";
  for (const Field<Record>& f : fields) {
    sql += ", ";
    sql += f.name;
    sql += ' ';
    sql += sql_type(f.kind);
    if (const Link* l = link_of(table, f.name)) {
      sql += " REFERENCES ";
      sql += l->target;
      sql += "(id)";
    }
  }
  return sql + std::string(more) + ")";
}

template <class Record>
std::string insert_into(std::string_view table, std::span<const Field<Record>> fields, int more = 0, int rows = 1) {
  std::string sql = "INSERT INTO " + std::string(table) + " VALUES ";
  for (int r = 0; r < rows; ++r) {
    sql += r == 0 ? "(?" : ",(?";
    for (std::size_t i = 0; i < fields.size() + static_cast<std::size_t>(more); ++i) sql += ",?";
    sql += ")";
  }
  return sql;
}

class Database {
 public:
  explicit Database(const fs::path& file) {
    // One thread uses the connection: no locking inside the library.
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) fail(rc);
  }
  ~Database() {
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    if (db_ != nullptr) sqlite3_close(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  sqlite3* handle() const { return db_; }
  int error_errno() const { return errno_; }

  void exec(const std::string& sql) {
    if (!ok()) return;
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) fail(rc);
    sqlite3_free(message);
  }

  sqlite3_stmt* prepare(const std::string& sql) {
    if (!ok()) return nullptr;
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
      fail(rc);
      return nullptr;
    }
    statements_.push_back(st);
    return st;
  }

  void step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) fail(rc);
    sqlite3_reset(st);
  }

  // Closes the connection, reporting a failure of the last writes.
  void close() {
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_ != nullptr) {
      const int rc = sqlite3_close(db_);
      if (rc != SQLITE_OK) fail(rc);
      db_ = nullptr;
    }
  }

 private:
  void fail(int rc) {
    if (!error_.empty()) return;
    errno_ = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  std::string error_;
  int errno_ = 0;
};

// Binds the fields of one record after its index; texts become UTF-8 in `texts`' buffers, which
// stay alive until the statement has run.
template <class Record>
class RowWriter {
 public:
  RowWriter(std::string_view table, std::span<const Field<Record>> fields, const Store& s, Utf8TextWriter& utf8)
      : fields_(fields), utf8_(utf8), texts_(fields.size()) {
    for (const Field<Record>& f : fields) {
      const Link* l = link_of(table, f.name);
      links_.push_back(l != nullptr);
      limits_.push_back(l == nullptr ? 0 : last_of(s, l->target));
    }
  }

  // base: the parameters before the record's, where a statement inserts several rows.
  void bind(sqlite3_stmt* st, int32_t index, const Record& r, int base = 0) {
    sqlite3_bind_int(st, base + 1, index);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const Field<Record>& f = fields_[i];
      const int col = base + static_cast<int>(i) + 2;
      const FieldValue v = read_value(f, r, scratch_);
      switch (f.kind) {
        case FieldKind::integer:
          if (!links_[i] || (v.integer >= 1 && v.integer <= limits_[i])) {
            sqlite3_bind_int64(st, col, v.integer);
          } else {
            sqlite3_bind_null(st, col);
          }
          break;
        case FieldKind::date: {
          if (f.zero_unset && v.date == 0) {
            sqlite3_bind_null(st, col);
            break;
          }
          std::string& t = texts_[i];
          t = iso_date(v.date);
          sqlite3_bind_text(st, col, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
          break;
        }
        case FieldKind::text: {
          std::string& t = texts_[i];
          t.clear();
          utf8_.append(t, v.text);
          sqlite3_bind_text(st, col, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
          break;
        }
      }
    }
  }

 private:
  std::span<const Field<Record>> fields_;
  Utf8TextWriter& utf8_;
  std::vector<std::string> texts_;
  std::vector<bool> links_;
  std::vector<int64_t> limits_;
  std::string scratch_;
};

// No journal and no syncing: a file is a temporary until it is complete. Large pages take fewer
// steps to fill and to read; reading through a mapping of the file spares a copy of every page the
// index builds read (each reads the whole table), up to the library's limit on the mapping.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=65536; PRAGMA cache_size=-131072;"
    "PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY; PRAGMA threads=4; PRAGMA locking_mode=EXCLUSIVE;"
    "PRAGMA encoding='UTF-8'";

// The schema. Every table and view is defined here, a table with the indexes it gets; the same text
// creates a table in the database and in the files of its parts (see Part), which are copied into
// the database whole, so a column added here (and bound by the table's writer) is added everywhere.

// A table as created, and the indexes that make its look-ups one search each.
struct TableSchema {
  std::string name;
  std::string create;
  std::vector<std::string> indexes;
};

std::vector<std::string> link_indexes(std::string_view table) {
  std::vector<std::string> out;
  for (const Link& l : kLinks) {
    if (l.table != table || l.indexed == Indexed::no) continue;
    const std::string column(l.column);
    out.push_back("CREATE INDEX " + std::string(l.table) + "_" + column + " ON " + std::string(l.table) + "(" + column +
                  ")" + (l.indexed == Indexed::not_null ? " WHERE " + column + " IS NOT NULL" : std::string()));
  }
  return out;
}

TableSchema houses_schema() { return {"houses", create_table("houses", house_fields()), link_indexes("houses")}; }

TableSchema persons_schema() {
  return {"persons", create_table("persons", person_fields(), kPersonColumns), link_indexes("persons")};
}

TableSchema same_person_schema() {
  return {"same_person",
          "CREATE TABLE same_person (id INTEGER PRIMARY KEY REFERENCES persons(id), "
          "person INTEGER NOT NULL REFERENCES persons(id))",
          {}};
}

// For every person (its first record) whose life dates are another record's, that record; NULL when
// the person is known only as a divorced partner, whose date is the divorce.
TableSchema life_record_schema() {
  return {"life_record",
          "CREATE TABLE life_record (id INTEGER PRIMARY KEY REFERENCES persons(id), record INTEGER REFERENCES "
          "persons(id))",
          {}};
}

// The families and their children, by the same person numbers as persons.person: a repeat record
// names the person it repeats. A person's parents, spouses and children are each one look-up.
TableSchema families_schema() {
  return {"families",
          "CREATE TABLE families (family INTEGER PRIMARY KEY, house INTEGER NOT NULL REFERENCES houses(id), "
          "husband INTEGER REFERENCES persons(id), wife INTEGER REFERENCES persons(id), married TEXT, ended TEXT, "
          "end TEXT)",
          {"CREATE INDEX families_house ON families(house)", "CREATE INDEX families_husband ON families(husband)",
           "CREATE INDEX families_wife ON families(wife)"}};
}

// The child is never NULL; it is not declared NOT NULL because this library's integrity check
// (3.40) misreads such a column of a table without rowids when a key column follows it.
TableSchema children_schema() {
  return {"children",
          "CREATE TABLE children (family INTEGER NOT NULL REFERENCES families(family), "
          "child INTEGER REFERENCES persons(id), \"order\" INTEGER NOT NULL, PRIMARY KEY (family, \"order\")) "
          "WITHOUT ROWID",
          {"CREATE INDEX children_child ON children(child)"}};
}

// Every parent's children, by the same person numbers as families and children: a step down a line
// is one search of its key, where families and children take one for each partner and family.
TableSchema offspring_schema() {
  return {"offspring",
          "CREATE TABLE offspring (parent INTEGER REFERENCES persons(id), child INTEGER REFERENCES persons(id), "
          "PRIMARY KEY (parent, child)) WITHOUT ROWID",
          {}};
}

// Every person with a life of their own (a standing record that is not only a divorce) by the
// date of death, planned for the living: the register's order, written sorted so that it costs no
// sort of the whole person table, which an index on persons(death) would.
TableSchema deaths_schema() {
  return {"deaths",
          "CREATE TABLE deaths (death TEXT NOT NULL, person INTEGER NOT NULL REFERENCES persons(id), "
          "PRIMARY KEY (death, person)) WITHOUT ROWID",
          {}};
}

// The names of the codes of a house's occupation or district.
TableSchema names_schema(const std::string& table) {
  return {table, "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, name TEXT NOT NULL)", {}};
}

// How the sample was made (version, seed, Today, the settings as typed) and what it holds.
TableSchema sample_schema() {
  std::string create = "CREATE TABLE sample (version TEXT NOT NULL, seed TEXT, today TEXT NOT NULL";
  for (const BoxSpec& b : box_specs()) create += std::string(", ") + b.setting + " INTEGER NOT NULL";
  create +=
      ", houses INTEGER NOT NULL, persons INTEGER NOT NULL, people INTEGER NOT NULL, families INTEGER NOT NULL, "
      "deceased INTEGER NOT NULL, living INTEGER NOT NULL, extinct INTEGER NOT NULL, surviving INTEGER NOT NULL, "
      "capacity_full INTEGER NOT NULL)";
  return {"sample", create, {}};
}

// The data dictionary's description of every column of the database.
TableSchema columns_schema() {
  return {"columns",
          "CREATE TABLE columns (\"table\" TEXT NOT NULL, \"column\" TEXT NOT NULL, description TEXT NOT NULL, "
          "PRIMARY KEY (\"table\", \"column\"))",
          {}};
}

constexpr const char* kParentsView =
    "CREATE VIEW parents AS SELECT c.child AS person, f.husband AS father, f.wife AS mother "
    "FROM children c JOIN families f ON f.family = c.family";

// The deceased as the register lists them, one row per person in order of death: the persons of
// deaths who died by the sample's Today, so that a filter on death is a range of its key; id is the
// person's first record (same_person names it for a record that is not).
constexpr const char* kRegisterView =
    "CREATE VIEW register AS SELECT coalesce(sp.person, l.id) AS id, l.id AS record, l.name AS name, "
    "h.surname AS surname, l.sex AS sex, l.kaimyou AS kaimyou, d.death AS death, l.death_age AS death_age, "
    "l.house AS house "
    "FROM deaths d JOIN persons l ON l.id = d.person LEFT JOIN same_person sp ON sp.id = l.id "
    "LEFT JOIN houses h ON h.id = l.house "
    "WHERE d.death <= (SELECT today FROM sample) ORDER BY d.death, d.person";

// The work done so far, in rows written, copied or indexed, counted by every thread; reported to
// the caller from the thread that assembles the database, at most every 20 ms.
class Progress {
 public:
  Progress(const WriteProgress& report, int64_t total) : report_(report), total_(std::max<int64_t>(total, 1)) {
    if (report_) report_(0, total_);
  }
  void add(int64_t rows) { done_.fetch_add(rows, std::memory_order_relaxed); }
  void report() {
    const auto now = std::chrono::steady_clock::now();
    if (!report_ || now - last_ < std::chrono::milliseconds(20)) return;
    last_ = now;
    report_(std::min(done_.load(std::memory_order_relaxed), total_ - 1), total_);
  }
  void finish() {
    if (report_) report_(total_, total_);
  }

 private:
  const WriteProgress& report_;
  const int64_t total_;
  std::atomic<int64_t> done_{0};
  std::chrono::steady_clock::time_point last_{};
};

// Runs statements that go through `rows` rows (an index build, a copy) and counts them as they go,
// by the library's steps: about `steps_per_row` each. `reports`: on the thread that reports.
void exec_counted(Database& db, const std::string& sql, int64_t rows, int64_t steps_per_row, Progress& progress,
                  bool reports) {
  struct Counted {
    Progress& progress;
    int64_t rows, steps_per_row, steps = 0, counted = 0;
    bool reports;
  } c{progress, rows, steps_per_row, 0, 0, reports};
  constexpr int kSteps = 4096;
  sqlite3_progress_handler(
      db.handle(), kSteps,
      [](void* p) {
        auto& ct = *static_cast<Counted*>(p);
        ct.steps += kSteps;
        const int64_t now = std::min(ct.steps / ct.steps_per_row, ct.rows);
        ct.progress.add(now - ct.counted);
        ct.counted = now;
        if (ct.reports) ct.progress.report();
        return 0;
      },
      &c);
  db.exec(sql);
  sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
  progress.add(rows - c.counted);
}

// Library steps per row of an index build (reading the table, sorting, writing the index) and of a
// copy of whole records between databases; measured, they only pace the progress within a phase.
constexpr int64_t kIndexSteps = 9;
constexpr int64_t kCopySteps = 4;
// A copy of a slice of the persons, with the rows of same_person and life_record beside them.
constexpr int64_t kPersonCopySteps = 9;

// Part of the database written into a file of its own by a helper thread, tables complete with
// their indexes, and copied into the database whole, record by record without decoding, once it is
// finished: the slow work (binding every field, building the indexes) runs in several parts at
// once.
struct Part {
  std::vector<TableSchema> tables;
  int64_t rows = 0;  // rows written into the table that has indexes (or the first), for progress
  int64_t copy_steps = kCopySteps;
  std::function<void(Database&, Progress&)> fill;
  std::unique_ptr<TempFileBeside> file;
  std::atomic<bool> finished{false};
  std::string error;
  int error_errno = 0;
};

void write_part(Part& part, Progress& progress) {
  Database db(part.file->temp_name());
  // Appending needs few pages in memory; an index build sorts in the same room.
  db.exec(std::string(kPragmas) + "; PRAGMA cache_size=-16384; BEGIN");
  for (const TableSchema& t : part.tables) db.exec(t.create);
  part.fill(db, progress);
  for (const TableSchema& t : part.tables) {
    for (const std::string& index : t.indexes) exec_counted(db, index, part.rows, kIndexSteps, progress, false);
  }
  db.exec("COMMIT");
  db.close();
  if (!db.ok()) {
    part.error = db.error();
    part.error_errno = db.error_errno();
  }
}

// Counts rows into progress in batches, from a helper's loop.
class RowCount {
 public:
  explicit RowCount(Progress& p) : progress_(p) {}
  ~RowCount() { progress_.add(unreported_); }
  RowCount(const RowCount&) = delete;
  RowCount& operator=(const RowCount&) = delete;
  void operator++() {
    if (++unreported_ == 4096) {
      progress_.add(unreported_);
      unreported_ = 0;
    }
  }

 private:
  Progress& progress_;
  int64_t unreported_ = 0;
};

void write_houses(Database& db, const Store& s, Progress& progress) {
  Utf8TextWriter utf8;
  sqlite3_stmt* ins = db.prepare(insert_into("houses", house_fields()));
  if (ins == nullptr) return;
  RowWriter<TDateRec> rows("houses", house_fields(), s, utf8);
  RowCount count(progress);
  for (int32_t h = 1; h <= s.HouseCount && db.ok(); ++h) {
    rows.bind(ins, h, s.Houses[static_cast<std::size_t>(h)]);
    db.step(ins);
    ++count;
  }
}

// Persons first … last, with the rows of same_person and life_record that name them.
void write_persons(Database& db, const Store& s, const People& people, int32_t first_record, int32_t last_record,
                   Progress& progress) {
  // Rows go in by statements of kRows each (one search of the table for them all), the last few
  // one by one.
  constexpr int kRows = 32;
  const int width = static_cast<int>(person_fields().size()) + 1 + kPersonColumnCount;
  sqlite3_stmt* many = db.prepare(insert_into("persons", person_fields(), kPersonColumnCount, kRows));
  sqlite3_stmt* one = db.prepare(insert_into("persons", person_fields(), kPersonColumnCount));
  sqlite3_stmt* same_ins = db.prepare("INSERT INTO same_person VALUES (?, ?)");
  sqlite3_stmt* life_ins = db.prepare("INSERT INTO life_record VALUES (?, ?)");
  if (many == nullptr || one == nullptr || same_ins == nullptr || life_ins == nullptr) return;
  Utf8TextWriter utf8;
  std::vector<RowWriter<TDateRec2>> rows;
  for (int j = 0; j < kRows; ++j) rows.emplace_back("persons", person_fields(), s, utf8);
  const int person_col = static_cast<int>(person_fields().size()) + 2;
  RowCount count(progress);
  for (int32_t i = first_record; i <= last_record && db.ok();) {
    const bool full = last_record - i + 1 >= kRows;
    sqlite3_stmt* ins = full ? many : one;
    const int n = full ? kRows : 1;
    for (int j = 0; j < n; ++j) {
      const int32_t r = i + j;
      const int base = j * width;
      rows[static_cast<std::size_t>(j)].bind(ins, r, s.Persons[r], base);
      const int32_t first = people.same[static_cast<std::size_t>(r)];
      const int32_t life = people.life[static_cast<std::size_t>(first)];
      sqlite3_bind_int(ins, base + person_col, people.standing(r));
      if (life != 0)
        sqlite3_bind_int(ins, base + person_col + 1, s.Persons[life].death > s.Today ? 1 : 0);
      else
        sqlite3_bind_null(ins, base + person_col + 1);
    }
    db.step(ins);
    for (int j = 0; j < n; ++j) {
      const int32_t r = i + j;
      const int32_t first = people.same[static_cast<std::size_t>(r)];
      const int32_t life = people.life[static_cast<std::size_t>(first)];
      // Only the records that show a person again: a record without a row is its person's first.
      if (first != r) {
        sqlite3_bind_int(same_ins, 1, r);
        sqlite3_bind_int(same_ins, 2, first);
        db.step(same_ins);
      } else if (life != r) {
        sqlite3_bind_int(life_ins, 1, r);
        if (life != 0)
          sqlite3_bind_int(life_ins, 2, life);
        else
          sqlite3_bind_null(life_ins, 2);
        db.step(life_ins);
      }
      ++count;
    }
    i += n;
  }
}

void write_families(Database& db, const People& people, const std::vector<Family>& families, Progress& progress) {
  sqlite3_stmt* fam = db.prepare("INSERT INTO families VALUES (?, ?, ?, ?, ?, ?, ?)");
  if (fam == nullptr) return;
  Utf8TextWriter utf8;
  std::string ends[3];  // by MarriageEnd
  for (const MarriageEnd e : {MarriageEnd::death, MarriageEnd::divorce})
    utf8.append(ends[static_cast<std::size_t>(e)], end_text(e));
  std::string married, ended;
  const auto person = [&](int col, int32_t record) {
    if (record != 0)
      sqlite3_bind_int(fam, col, people.standing(record));
    else
      sqlite3_bind_null(fam, col);
  };
  const auto date = [&](int col, std::string& text, TDateTime t, bool set) {
    if (!set) {
      sqlite3_bind_null(fam, col);
      return;
    }
    text = iso_date(t);
    sqlite3_bind_text(fam, col, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  };
  RowCount count(progress);
  for (std::size_t k = 0; k < families.size() && db.ok(); ++k) {
    const Family& f = families[k];
    sqlite3_bind_int64(fam, 1, static_cast<int64_t>(k) + 1);
    sqlite3_bind_int(fam, 2, f.house);
    person(3, f.husband);
    person(4, f.wife);
    date(5, married, f.married, f.married != 0);
    date(6, ended, f.ended, f.end != MarriageEnd::none);
    const std::string& end = ends[static_cast<std::size_t>(f.end)];
    if (f.end != MarriageEnd::none)
      sqlite3_bind_text(fam, 7, end.data(), static_cast<int>(end.size()), SQLITE_STATIC);
    else
      sqlite3_bind_null(fam, 7);
    db.step(fam);
    ++count;
  }
}

void write_children(Database& db, const People& people, const std::vector<Family>& families, Progress& progress) {
  sqlite3_stmt* child = db.prepare("INSERT INTO children VALUES (?, ?, ?)");
  if (child == nullptr) return;
  RowCount count(progress);
  for (std::size_t k = 0; k < families.size() && db.ok(); ++k) {
    const Family& f = families[k];
    for (int32_t c = f.first_child; c <= f.last_child && db.ok(); ++c) {
      sqlite3_bind_int64(child, 1, static_cast<int64_t>(k) + 1);
      sqlite3_bind_int(child, 2, people.standing(c));
      sqlite3_bind_int(child, 3, c - f.first_child + 1);
      db.step(child);
      ++count;
    }
  }
}

// The rows of offspring before the one-person rule joins any: each child once for each partner.
int64_t offspring_rows(const std::vector<Family>& families) {
  int64_t rows = 0;
  for (const Family& f : families) rows += f.child_count() * ((f.husband != 0 ? 1 : 0) + (f.wife != 0 ? 1 : 0));
  return rows;
}

// Writes offspring in the order of its key, each (parent, child) once; counts `expected` rows in
// all (offspring_rows), the ones joined by the one-person rule included.
void write_offspring(Database& db, const People& people, const std::vector<Family>& families, int64_t expected,
                     Progress& progress) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<std::size_t>(expected));
  for (const Family& f : families) {
    for (const int32_t parent : {f.husband, f.wife}) {
      if (parent == 0) continue;
      for (int32_t c = f.first_child; c <= f.last_child; ++c)
        pairs.emplace_back(people.standing(parent), people.standing(c));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  progress.add(expected - static_cast<int64_t>(pairs.size()));
  sqlite3_stmt* ins = db.prepare("INSERT INTO offspring VALUES (?, ?)");
  if (ins == nullptr) return;
  RowCount count(progress);
  for (std::size_t k = 0; k < pairs.size() && db.ok(); ++k) {
    sqlite3_bind_int(ins, 1, pairs[k].first);
    sqlite3_bind_int(ins, 2, pairs[k].second);
    db.step(ins);
    ++count;
  }
}

// The life record of record i when it is its person's first record; 0 otherwise or when the person
// has no life of their own. The persons of deaths.
int32_t death_record(const People& people, int32_t i) {
  return people.same[static_cast<std::size_t>(i)] == i ? people.life[static_cast<std::size_t>(i)] : 0;
}

struct Death {
  TDateTime death;
  int32_t person;
};

// Writes deaths in its order; the rows dated on or before Today.
int64_t write_deaths(Database& db, const Store& s, const People& people, Progress& progress) {
  std::vector<Death> deaths;
  for (int32_t i = 1; i < s.PersonCount; ++i) {
    if (const int32_t l = death_record(people, i); l != 0) deaths.push_back({s.Persons[l].death, l});
  }
  std::sort(deaths.begin(), deaths.end(), [](const Death& a, const Death& b) {
    return a.death != b.death ? a.death < b.death : a.person < b.person;
  });
  sqlite3_stmt* ins = db.prepare("INSERT INTO deaths VALUES (?, ?)");
  if (ins == nullptr) return 0;
  std::string date;
  TDateTime shown = -1;
  RowCount count(progress);
  for (std::size_t k = 0; k < deaths.size() && db.ok(); ++k) {
    if (deaths[k].death != shown) {
      shown = deaths[k].death;
      date = iso_date(shown);
    }
    sqlite3_bind_text(ins, 1, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
    sqlite3_bind_int(ins, 2, deaths[k].person);
    db.step(ins);
    ++count;
  }
  return std::partition_point(deaths.begin(), deaths.end(), [&s](const Death& d) { return d.death <= s.Today; }) -
         deaths.begin();
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

// Copies a finished part's tables into the database's tables of the same schema (which must be
// empty where they have indexes) and removes its file. Outside a transaction.
void copy_part(Database& db, Part& part, Progress& progress) {
  db.exec("ATTACH " + quoted(part.file->temp_name().string()) + " AS part; PRAGMA part.mmap_size=4294967296");
  std::string sql = "BEGIN;";
  for (const TableSchema& t : part.tables) sql += " INSERT INTO " + t.name + " SELECT * FROM part." + t.name + ";";
  int64_t index_rows = 0;
  for (const TableSchema& t : part.tables) index_rows += part.rows * static_cast<int64_t>(t.indexes.size());
  exec_counted(db, sql + " COMMIT", part.rows + index_rows, part.copy_steps, progress, true);
  db.exec("DETACH part");
  part.file.reset();
}

// A table of codes and their names, from one of the store's word tables (index 0 unused).
template <std::size_t N, std::size_t Cap>
void write_names(Database& db, const std::string& table, const std::array<SjisText<Cap>, N>& names) {
  db.exec(names_schema(table).create);
  sqlite3_stmt* ins = db.prepare("INSERT INTO " + table + " VALUES (?, ?)");
  if (ins == nullptr) return;
  Utf8TextWriter utf8;
  for (std::size_t i = 1; i < N; ++i) {
    std::string name;
    utf8.append(name, names[i].view());
    sqlite3_bind_int64(ins, 1, static_cast<int64_t>(i));
    sqlite3_bind_text(ins, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    db.step(ins);
  }
}

// The sample's one row: how it was made (version, seed, Today, the settings as typed) and what it
// holds.
void write_sample_row(Database& db, const Store& s, const People& people) {
  const SampleCounts counts = sample_counts(s, people);
  const SurvivalCount survival = ck_dannzetu(s);
  db.exec(sample_schema().create);
  std::string insert = "INSERT INTO sample VALUES (?, ?, ?";
  for (std::size_t k = 0; k < box_specs().size() + 9; ++k) insert += ", ?";
  sqlite3_stmt* ins = db.prepare(insert + ")");
  if (ins == nullptr) return;
  int col = 1;
  sqlite3_bind_text(ins, col++, kVersion, -1, SQLITE_STATIC);
  if (s.gen.Seed) sqlite3_bind_text(ins, col++, std::to_string(*s.gen.Seed).c_str(), -1, SQLITE_TRANSIENT);
  else sqlite3_bind_null(ins, col++);
  sqlite3_bind_text(ins, col++, iso_date(s.Today).c_str(), -1, SQLITE_TRANSIENT);
  for (std::size_t b = 0; b < box_specs().size(); ++b) sqlite3_bind_int(ins, col++, s.settings.typed[b]);
  for (const int64_t v : {int64_t{s.HouseCount}, int64_t{s.PersonCount - 1}, counts.people, counts.families,
                          counts.deceased, counts.living, int64_t{survival.extinct}, int64_t{survival.surviving},
                          int64_t{s.gen.CapacityFull ? 1 : 0}})
    sqlite3_bind_int64(ins, col++, v);
  db.step(ins);
}

void write_columns(Database& db) {
  db.exec(columns_schema().create);
  sqlite3_stmt* ins = db.prepare("INSERT INTO columns VALUES (?, ?, ?)");
  if (ins == nullptr) return;
  for (const ColumnDoc& c : column_docs()) {
    if (c.in == ColumnIn::file) continue;
    sqlite3_bind_text(ins, 1, c.table.data(), static_cast<int>(c.table.size()), SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, c.column.data(), static_cast<int>(c.column.size()), SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, c.description.data(), static_cast<int>(c.description.size()), SQLITE_STATIC);
    db.step(ins);
  }
}

}  // namespace

WriteResult write_sample_sqlite(const Store& s, const fs::path& file, const WriteProgress& report) {
  // The library's count of memory in use takes a lock on every allocation, which the writers of
  // the parts would otherwise wait on. Refused (harmlessly) once the library is in use.
  static const int unlocked = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)unlocked;
  TempFileBeside temp(file);
  if (!temp.ok()) return temp.failure();
  const int32_t persons = s.PersonCount - 1;
  const People people(s);
  const std::vector<Family> families = families_of(s, people);

  // The parts: the houses, the families, their children, the offspring and the deaths, each a table with its
  // indexes, and the persons in slices of about 100 000 (their indexes are built once the table is
  // whole).
  std::vector<std::unique_ptr<Part>> tables, slices;
  const auto add = [](std::vector<std::unique_ptr<Part>>& to, std::vector<TableSchema> schema, int64_t rows,
                      std::function<void(Database&, Progress&)> fill) -> Part& {
    Part& p = *to.emplace_back(std::make_unique<Part>());
    p.tables = std::move(schema);
    p.rows = rows;
    p.fill = std::move(fill);
    return p;
  };
  add(tables, {houses_schema()}, s.HouseCount, [&s](Database& db, Progress& pr) { write_houses(db, s, pr); });
  add(tables, {families_schema()}, static_cast<int64_t>(families.size()),
      [&people, &families](Database& db, Progress& pr) { write_families(db, people, families, pr); });
  int64_t child_rows = 0;
  for (const Family& f : families) child_rows += f.child_count();
  add(tables, {children_schema()}, child_rows,
      [&people, &families](Database& db, Progress& pr) { write_children(db, people, families, pr); });
  const int64_t offspring = offspring_rows(families);
  add(tables, {offspring_schema()}, offspring, [&people, &families, offspring](Database& db, Progress& pr) {
    write_offspring(db, people, families, offspring, pr);
  });
  int64_t death_rows = 0;
  for (int32_t i = 1; i < s.PersonCount; ++i) death_rows += death_record(people, i) != 0;
  add(tables, {deaths_schema()}, death_rows,
      [&s, &people](Database& db, Progress& pr) { write_deaths(db, s, people, pr); });
  const TableSchema person_schema = persons_schema();
  TableSchema slice_schema = person_schema;
  slice_schema.indexes.clear();
  const auto slice_total = static_cast<int32_t>(slice_count(static_cast<std::size_t>(persons), 100'000, 128));
  for (int32_t k = 0; k < slice_total; ++k) {
    const int32_t first = 1 + static_cast<int32_t>(static_cast<int64_t>(persons) * k / slice_total);
    const int32_t last = static_cast<int32_t>(static_cast<int64_t>(persons) * (k + 1) / slice_total);
    add(slices, {slice_schema, same_person_schema(), life_record_schema()}, last - first + 1,
        [&s, &people, first, last](Database& db, Progress& pr) { write_persons(db, s, people, first, last, pr); })
        .copy_steps = kPersonCopySteps;
  }
  // The helpers take the tables first: they are copied while the slices are still being written.
  std::vector<Part*> order;
  for (const auto* list : {&tables, &slices}) {
    for (const auto& p : *list) {
      p->file = std::make_unique<TempFileBeside>(file, static_cast<int>(order.size()));
      if (!p->file->ok()) return p->file->failure();
      order.push_back(p.get());
    }
  }

  // In rows: each part written, its indexes built and the whole copied; the persons' indexes, each
  // a pass over the whole table.
  int64_t total = persons * static_cast<int64_t>(person_schema.indexes.size());
  for (const Part* p : order) {
    std::size_t indexes = 0;
    for (const TableSchema& t : p->tables) indexes += t.indexes.size();
    total += p->rows * static_cast<int64_t>(2 + 2 * indexes);
  }
  Progress progress(report, total);

  Database db(temp.temp_name());
  const Part* failed = nullptr;
  std::atomic<bool> stop{false};
  // This thread assembles the database while the others write the parts.
  const auto assemble = [&] {
    db.exec(std::string(kPragmas) + "; BEGIN");
    write_names(db, "occupations", s.OccupationNames);
    write_names(db, "districts", s.DistrictNames);
    // The parts' tables; the copy fills an index along with its table.
    for (const auto& p : tables) {
      for (const TableSchema& t : p->tables) {
        db.exec(t.create);
        for (const std::string& index : t.indexes) db.exec(index);
      }
    }
    for (const TableSchema& t : slices.front()->tables) db.exec(t.create);
    write_columns(db);
    // A database is attached only outside a transaction.
    db.exec("COMMIT");
    // Copies each part once it is finished: the slices in their order, so that each is appended to
    // the table, and the tables meanwhile as they come.
    const auto finished = [](const std::unique_ptr<Part>& p) { return p->finished.load(std::memory_order_acquire); };
    std::size_t next_slice = 0;
    std::vector<bool> copied(tables.size(), false);
    std::size_t tables_left = tables.size();
    while ((next_slice < slices.size() || tables_left > 0) && db.ok()) {
      Part* p = nullptr;
      if (next_slice < slices.size() && finished(slices[next_slice])) {
        p = slices[next_slice++].get();
      } else {
        for (std::size_t j = 0; j < tables.size() && p == nullptr; ++j) {
          if (!copied[j] && finished(tables[j])) {
            copied[j] = true;
            --tables_left;
            p = tables[j].get();
          }
        }
      }
      if (p == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        progress.report();
        continue;
      }
      if (!p->error.empty()) {
        failed = p;
        break;
      }
      copy_part(db, *p, progress);
      if (p == slices.back().get()) {
        // The persons are whole: their indexes, while the tables are being finished.
        db.exec("BEGIN");
        for (const std::string& index : person_schema.indexes) {
          exec_counted(db, index, persons, kIndexSteps, progress, true);
        }
        db.exec("COMMIT");
      }
    }
    if (failed == nullptr) {
      db.exec("BEGIN");
      write_sample_row(db, s, people);
      db.exec(kParentsView);
      db.exec(kRegisterView);
      db.exec("COMMIT");
    }
    db.close();
    stop.store(true);
  };
  std::atomic<std::size_t> next{0};
  const std::size_t helpers = std::max<std::size_t>(2, hardware_threads() - 1);
  run_slices(helpers + 1, [&](std::size_t k) {
    if (k == 0) {
      assemble();
      return;
    }
    for (std::size_t n = next++; n < order.size(); n = next++) {
      Part& p = *order[n];
      if (stop.load())
        p.error = "stopped";
      else
        write_part(p, progress);
      p.finished.store(true, std::memory_order_release);
    }
  });
  if (failed != nullptr) {
    temp.fail(failed->error_errno != 0 ? failed->error_errno : EIO);
    WriteResult r = temp.failure();
    if (failed->error_errno == 0) r.message += " (" + failed->error + ")";
    return r;
  }
  if (!db.ok()) {
    temp.fail(db.error_errno() != 0 ? db.error_errno() : EIO);
    WriteResult r = temp.failure();
    if (db.error_errno() == 0) r.message += " (" + db.error() + ")";
    return r;
  }
  progress.finish();
  temp.put_in_place();
  if (!temp.ok()) return temp.failure();
  return {};
}

}  // namespace duz
