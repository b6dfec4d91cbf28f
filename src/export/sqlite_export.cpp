#include "export/sqlite_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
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
#include "population/fields.h"
#include "population/families.h"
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
// natal house or a house gone to is reached through the record's own row.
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
    {"persons", "home_house", "houses", Indexed::all},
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
std::string insert_into(std::string_view table, std::span<const Field<Record>> fields, int more = 0) {
  std::string sql = "INSERT INTO " + std::string(table) + " VALUES (?";
  for (std::size_t i = 0; i < fields.size() + static_cast<std::size_t>(more); ++i) sql += ",?";
  return sql + ")";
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
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr);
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

  void bind(sqlite3_stmt* st, int32_t index, const Record& r) {
    sqlite3_bind_int(st, 1, index);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const Field<Record>& f = fields_[i];
      const int col = static_cast<int>(i) + 2;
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

constexpr const char* kSamePerson =
    "CREATE TABLE same_person (id INTEGER PRIMARY KEY REFERENCES persons(id), "
    "person INTEGER NOT NULL REFERENCES persons(id))";

// For every person (its first record) whose life dates are another record's, that record; NULL when
// the person is known only as a divorced partner, whose date is the divorce.
constexpr const char* kLifeRecord =
    "CREATE TABLE life_record (id INTEGER PRIMARY KEY REFERENCES persons(id), record INTEGER REFERENCES persons(id))";

// Persons first … last written into a database file of their own: the slow part of the work
// (binding every field) runs in several of these at once, and the finished tables are then copied
// into the database whole, record by record without decoding.
struct Slice {
  int32_t first = 0;
  int32_t last = -1;
  std::unique_ptr<TempFileBeside> file;
  std::string error;
  int error_errno = 0;
};

void write_slice(const Store& s, const People& people, Slice& slice, std::atomic<int64_t>& done) {
  Database db(slice.file->temp_name());
  // Appending needs few pages in memory.
  db.exec(std::string(kPragmas) + "; PRAGMA cache_size=-8192; BEGIN");
  db.exec(create_table("persons", person_fields(), kPersonColumns));
  db.exec(kSamePerson);
  db.exec(kLifeRecord);
  sqlite3_stmt* ins = db.prepare(insert_into("persons", person_fields(), kPersonColumnCount));
  sqlite3_stmt* same_ins = db.prepare("INSERT INTO same_person VALUES (?, ?)");
  sqlite3_stmt* life_ins = db.prepare("INSERT INTO life_record VALUES (?, ?)");
  Utf8TextWriter utf8;
  RowWriter<TDateRec2> rows("persons", person_fields(), s, utf8);
  const int person_col = static_cast<int>(person_fields().size()) + 2;
  int64_t unreported = 0;
  for (int32_t i = slice.first; i <= slice.last && db.ok(); ++i) {
    rows.bind(ins, i, s.Persons[i]);
    const int32_t first = people.same[static_cast<std::size_t>(i)];
    const int32_t life = people.life[static_cast<std::size_t>(first)];
    sqlite3_bind_int(ins, person_col, people.standing(i));
    if (life != 0) sqlite3_bind_int(ins, person_col + 1, s.Persons[life].death > s.Today ? 1 : 0);
    else sqlite3_bind_null(ins, person_col + 1);
    db.step(ins);
    // Only the records that show a person again: a record without a row is its person's first.
    if (first != i) {
      sqlite3_bind_int(same_ins, 1, i);
      sqlite3_bind_int(same_ins, 2, first);
      db.step(same_ins);
    } else if (life != i) {
      sqlite3_bind_int(life_ins, 1, i);
      if (life != 0) sqlite3_bind_int(life_ins, 2, life);
      else sqlite3_bind_null(life_ins, 2);
      db.step(life_ins);
    }
    if (++unreported == 4096) {
      done += unreported;
      unreported = 0;
    }
  }
  done += unreported;
  db.exec("COMMIT");
  db.close();
  if (!db.ok()) {
    slice.error = db.error();
    slice.error_errno = db.error_errno();
  }
}

// The families and their children, by the same person numbers as persons.person: a repeat record
// names the person it repeats.
constexpr const char* kFamilies =
    "CREATE TABLE families (family INTEGER PRIMARY KEY, house INTEGER NOT NULL REFERENCES houses(id), "
    "husband INTEGER REFERENCES persons(id), wife INTEGER REFERENCES persons(id), married TEXT, ended TEXT, "
    "end TEXT)";
// The child is never NULL; it is not declared NOT NULL because this library's integrity check
// (3.40) misreads such a column of a table without rowids when a key column follows it.
constexpr const char* kChildren =
    "CREATE TABLE children (family INTEGER NOT NULL REFERENCES families(family), "
    "child INTEGER REFERENCES persons(id), \"order\" INTEGER NOT NULL, PRIMARY KEY (family, \"order\")) "
    "WITHOUT ROWID";

void write_families(Database& db, const People& people, const std::vector<Family>& families) {
  sqlite3_stmt* fam = db.prepare("INSERT INTO families VALUES (?, ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* child = db.prepare("INSERT INTO children VALUES (?, ?, ?)");
  if (fam == nullptr || child == nullptr) return;
  Utf8TextWriter utf8;
  std::string ends[3];  // by MarriageEnd
  for (const MarriageEnd e : {MarriageEnd::death, MarriageEnd::divorce})
    utf8.append(ends[static_cast<std::size_t>(e)], end_text(e));
  std::string married, ended;
  const auto person = [&](int col, int32_t record) {
    if (record != 0) sqlite3_bind_int(fam, col, people.standing(record));
    else sqlite3_bind_null(fam, col);
  };
  const auto date = [&](int col, std::string& text, TDateTime t, bool set) {
    if (!set) {
      sqlite3_bind_null(fam, col);
      return;
    }
    text = iso_date(t);
    sqlite3_bind_text(fam, col, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  };
  for (std::size_t k = 0; k < families.size() && db.ok(); ++k) {
    const Family& f = families[k];
    const auto number = static_cast<int64_t>(k) + 1;
    sqlite3_bind_int64(fam, 1, number);
    sqlite3_bind_int(fam, 2, f.house);
    person(3, f.husband);
    person(4, f.wife);
    date(5, married, f.married, f.married != 0);
    date(6, ended, f.ended, f.end != MarriageEnd::none);
    const std::string& end = ends[static_cast<std::size_t>(f.end)];
    if (f.end != MarriageEnd::none) sqlite3_bind_text(fam, 7, end.data(), static_cast<int>(end.size()), SQLITE_STATIC);
    else sqlite3_bind_null(fam, 7);
    db.step(fam);
    for (int32_t c = f.first_child; c <= f.last_child && db.ok(); ++c) {
      sqlite3_bind_int64(child, 1, number);
      sqlite3_bind_int(child, 2, people.standing(c));
      sqlite3_bind_int(child, 3, c - f.first_child + 1);
      db.step(child);
    }
  }
}

// A table of codes and their names, from one of the store's word tables (index 0 unused).
template <std::size_t N, std::size_t Cap>
void write_names(Database& db, const std::string& table, const std::array<SjisText<Cap>, N>& names) {
  db.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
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

// Every person with a life of their own (a standing record that is not only a divorce) by the
// date of death, planned for the living: the register's order, written sorted so that it costs no
// sort of the whole person table, which an index on persons(death) would.
constexpr const char* kDeaths =
    "CREATE TABLE deaths (death TEXT NOT NULL, person INTEGER NOT NULL REFERENCES persons(id), "
    "PRIMARY KEY (death, person)) WITHOUT ROWID";

struct Death {
  TDateTime death;
  int32_t person;
};

std::vector<Death> deaths_of(const Store& s, const People& people) {
  std::vector<Death> deaths;
  for (int32_t i = 1; i < s.PersonCount; ++i) {
    if (people.same[static_cast<std::size_t>(i)] != i) continue;
    if (const int32_t l = people.life[static_cast<std::size_t>(i)]; l != 0) deaths.push_back({s.Persons[l].death, l});
  }
  std::sort(deaths.begin(), deaths.end(), [](const Death& a, const Death& b) {
    return a.death != b.death ? a.death < b.death : a.person < b.person;
  });
  return deaths;
}

void write_deaths(Database& db, const std::vector<Death>& deaths) {
  db.exec(kDeaths);
  sqlite3_stmt* ins = db.prepare("INSERT INTO deaths VALUES (?, ?)");
  if (ins == nullptr) return;
  std::string date;
  TDateTime shown = -1;
  for (std::size_t k = 0; k < deaths.size() && db.ok(); ++k) {
    if (deaths[k].death != shown) {
      shown = deaths[k].death;
      date = iso_date(shown);
    }
    sqlite3_bind_text(ins, 1, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
    sqlite3_bind_int(ins, 2, deaths[k].person);
    db.step(ins);
  }
}

// The sample's one row: how it was made (version, seed, Today, the settings as typed) and what it
// holds.
void write_sample_row(Database& db, const Store& s, const People& people) {
  const SampleCounts counts = sample_counts(s, people);
  const SurvivalCount survival = ck_dannzetu(s);
  std::string create = "CREATE TABLE sample (version TEXT NOT NULL, seed TEXT, today TEXT NOT NULL";
  for (const BoxSpec& b : box_specs()) create += std::string(", ") + b.setting + " INTEGER NOT NULL";
  create +=
      ", houses INTEGER NOT NULL, persons INTEGER NOT NULL, people INTEGER NOT NULL, families INTEGER NOT NULL, "
      "deceased INTEGER NOT NULL, living INTEGER NOT NULL, extinct INTEGER NOT NULL, surviving INTEGER NOT NULL, "
      "capacity_full INTEGER NOT NULL)";
  db.exec(create);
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
  db.exec(
      "CREATE TABLE columns (\"table\" TEXT NOT NULL, \"column\" TEXT NOT NULL, description TEXT NOT NULL, "
      "PRIMARY KEY (\"table\", \"column\"))");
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

WriteResult write_sample_sqlite(const Store& s, const fs::path& file, const WriteProgress& progress) {
  // The library's count of memory in use takes a lock on every allocation, which the writers of
  // the slices would otherwise wait on. Refused (harmlessly) once the library is in use.
  static const int unlocked = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)unlocked;
  TempFileBeside temp(file);
  if (!temp.ok()) return temp.failure();
  const int32_t persons = s.PersonCount - 1;
  const int64_t total = static_cast<int64_t>(persons) + s.HouseCount;
  const People people(s);
  std::atomic<int64_t> done{0};
  if (progress) progress(0, total);

  // Persons in slices of at least 100 000, one thread each (none but this one on a single
  // processor, a worker of a many-temple run: the slices are then written first, in turn).
  const bool alone = hardware_threads() == 1;
  const int32_t threads = std::clamp<int32_t>(static_cast<int32_t>(hardware_threads()), 1, 4);
  const int32_t count = std::clamp<int32_t>(persons / 100'000, 1, threads);
  std::vector<Slice> slices(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    Slice& sl = slices[static_cast<std::size_t>(k)];
    sl.first = 1 + static_cast<int32_t>(static_cast<int64_t>(persons) * k / count);
    sl.last = static_cast<int32_t>(static_cast<int64_t>(persons) * (k + 1) / count);
    sl.file = std::make_unique<TempFileBeside>(file, k);
    if (!sl.file->ok()) return sl.file->failure();
  }
  {
    std::atomic<int32_t> finished{0};
    std::vector<std::thread> workers;
    for (Slice& sl : slices) {
      const auto write = [&s, &people, &sl, &done, &finished] {
        write_slice(s, people, sl, done);
        ++finished;
      };
      if (alone) write();
      else workers.emplace_back(write);
    }

    Database db(temp.temp_name());
    db.exec(std::string(kPragmas) + "; BEGIN");
    write_names(db, "occupations", s.OccupationNames);
    write_names(db, "districts", s.DistrictNames);
    db.exec(create_table("houses", house_fields()));
    db.exec(create_table("persons", person_fields(), kPersonColumns));
    db.exec(kSamePerson);
    db.exec(kLifeRecord);
    db.exec(kFamilies);
    db.exec(kChildren);
    {
      Utf8TextWriter utf8;
      sqlite3_stmt* ins = db.prepare(insert_into("houses", house_fields()));
      RowWriter<TDateRec> rows("houses", house_fields(), s, utf8);
      for (int32_t h = 1; h <= s.HouseCount && db.ok(); ++h) {
        rows.bind(ins, h, s.Houses[static_cast<std::size_t>(h)]);
        db.step(ins);
        if (h % 4096 == 0) done += 4096;
      }
      done += s.HouseCount % 4096;
    }
    const std::vector<Family> families = families_of(s, people);
    write_families(db, people, families);
    const std::vector<Death> deaths = deaths_of(s, people);
    write_deaths(db, deaths);
    write_sample_row(db, s, people);
    write_columns(db);
    // A database is attached only outside a transaction.
    db.exec("COMMIT");
    // Progress while the slices are written; this thread has nothing else to do meanwhile.
    while (finished.load() < count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (progress) progress(std::min(done.load(), total - 1), total);
    }
    for (std::thread& w : workers) w.join();
    for (const Slice& sl : slices) {
      if (!sl.error.empty()) {
        temp.fail(sl.error_errno != 0 ? sl.error_errno : EIO);
        WriteResult r = temp.failure();
        if (sl.error_errno == 0) r.message += " (" + sl.error + ")";
        return r;
      }
    }
    for (std::size_t k = 0; k < slices.size(); ++k) {
      sqlite3_stmt* attach = db.prepare("ATTACH ?1 AS slice" + std::to_string(k));
      if (attach == nullptr) break;
      const std::string name = slices[k].file->temp_name().string();
      sqlite3_bind_text(attach, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      db.step(attach);
    }
    db.exec("BEGIN");
    for (std::size_t k = 0; k < slices.size(); ++k) {
      const std::string slice = "slice" + std::to_string(k);
      db.exec("INSERT INTO persons SELECT * FROM " + slice + ".persons");
      db.exec("INSERT INTO same_person SELECT * FROM " + slice + ".same_person");
      db.exec("INSERT INTO life_record SELECT * FROM " + slice + ".life_record");
    }
    db.exec("COMMIT");
    for (std::size_t k = 0; k < slices.size(); ++k) db.exec("DETACH slice" + std::to_string(k));
    slices.clear();  // removes the slices' files

    db.exec("BEGIN");
    for (const Link& l : kLinks) {
      if (l.indexed == Indexed::no) continue;
      const std::string column(l.column);
      db.exec("CREATE INDEX " + std::string(l.table) + "_" + column + " ON " + std::string(l.table) + "(" + column +
              ")" + (l.indexed == Indexed::not_null ? " WHERE " + column + " IS NOT NULL" : std::string()));
    }
    // A person's parents, spouses and children are each one look-up.
    db.exec("CREATE INDEX families_house ON families(house)");
    db.exec("CREATE INDEX families_husband ON families(husband)");
    db.exec("CREATE INDEX families_wife ON families(wife)");
    db.exec("CREATE INDEX children_child ON children(child)");
    db.exec("CREATE VIEW parents AS SELECT c.child AS person, f.husband AS father, f.wife AS mother "
            "FROM children c JOIN families f ON f.family = c.family");
    // The deceased as the register lists them, one row per person in order of death: the persons
    // of deaths who died by the sample's Today, so that a filter on death is a range of its key; id
    // is the person's first record (same_person names it for a record that is not).
    db.exec("CREATE VIEW register AS SELECT coalesce(sp.person, l.id) AS id, l.id AS record, l.name AS name, "
            "h.surname AS surname, l.sex AS sex, l.kaimyou AS kaimyou, d.death AS death, l.death_age AS death_age, "
            "l.house AS house "
            "FROM deaths d JOIN persons l ON l.id = d.person LEFT JOIN same_person sp ON sp.id = l.id "
            "LEFT JOIN houses h ON h.id = l.house "
            "WHERE d.death <= (SELECT today FROM sample) ORDER BY d.death, d.person");
    db.exec("COMMIT");
    db.close();
    if (!db.ok()) {
      temp.fail(db.error_errno() != 0 ? db.error_errno() : EIO);
      WriteResult r = temp.failure();
      if (db.error_errno() == 0) r.message += " (" + db.error() + ")";
      return r;
    }
  }
  if (progress) progress(total, total);
  temp.put_in_place();
  if (!temp.ok()) return temp.failure();
  return {};
}

}  // namespace duz
