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

#include "export/utf8_texts.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/fields.h"
#include "population/same_person.h"
#include "population/store.h"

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
constexpr std::array<Link, 7> kLinks = {{
    {"persons", "house", "houses", Indexed::all},
    {"persons", "home_house", "houses", Indexed::all},
    {"persons", "natal_house", "houses", Indexed::no},
    {"persons", "went_to", "houses", Indexed::no},
    {"persons", "natal_person", "persons", Indexed::not_null},
    {"houses", "main_house", "houses", Indexed::not_null},
    {"houses", "name_holder", "persons", Indexed::all},
}};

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

template <class Record>
std::string create_table(std::string_view table, std::span<const Field<Record>> fields) {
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
  return sql + ")";
}

template <class Record>
std::string insert_into(std::string_view table, std::span<const Field<Record>> fields) {
  std::string sql = "INSERT INTO " + std::string(table) + " VALUES (?";
  for (std::size_t i = 0; i < fields.size(); ++i) sql += ",?";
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
      limits_.push_back(l == nullptr ? 0 : l->target == "houses" ? s.HouseCount : s.PersonCount - 1);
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

void write_slice(const Store& s, const std::vector<int32_t>& same, const std::vector<int32_t>& life, Slice& slice,
                 std::atomic<int64_t>& done) {
  Database db(slice.file->temp_name());
  // Appending needs few pages in memory.
  db.exec(std::string(kPragmas) + "; PRAGMA cache_size=-8192; BEGIN");
  db.exec(create_table("persons", person_fields()));
  db.exec(kSamePerson);
  db.exec(kLifeRecord);
  sqlite3_stmt* ins = db.prepare(insert_into("persons", person_fields()));
  sqlite3_stmt* same_ins = db.prepare("INSERT INTO same_person VALUES (?, ?)");
  sqlite3_stmt* life_ins = db.prepare("INSERT INTO life_record VALUES (?, ?)");
  Utf8TextWriter utf8;
  RowWriter<TDateRec2> rows("persons", person_fields(), s, utf8);
  int64_t unreported = 0;
  for (int32_t i = slice.first; i <= slice.last && db.ok(); ++i) {
    rows.bind(ins, i, s.Persons[i]);
    db.step(ins);
    // Only the records that show a person again: a record without a row is its person's first.
    const int32_t first = same[static_cast<std::size_t>(i)];
    if (first != i) {
      sqlite3_bind_int(same_ins, 1, i);
      sqlite3_bind_int(same_ins, 2, first);
      db.step(same_ins);
    } else if (const int32_t l = life[static_cast<std::size_t>(i)]; l != i) {
      sqlite3_bind_int(life_ins, 1, i);
      if (l != 0) sqlite3_bind_int(life_ins, 2, l);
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
  const std::vector<int32_t> same = same_person_as(s);
  const std::vector<int32_t> life = life_records(s, same);
  std::atomic<int64_t> done{0};
  if (progress) progress(0, total);

  // Persons in slices of at least 100 000, one thread each.
  const int32_t threads = std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, 4);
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
      workers.emplace_back([&s, &same, &life, &sl, &done, &finished] {
        write_slice(s, same, life, sl, done);
        ++finished;
      });
    }

    Database db(temp.temp_name());
    db.exec(std::string(kPragmas) + "; BEGIN");
    db.exec(create_table("houses", house_fields()));
    db.exec(create_table("persons", person_fields()));
    db.exec(kSamePerson);
    db.exec(kLifeRecord);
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
    // The deceased as the register lists them, one row per real person in order of death: id is the
    // person's first record (a record showing the person again names it in same_person), and the
    // record that stands for the person (life_record names it when it is not the first) gives the
    // rest. A person without such a record is known only by a divorce and is not listed.
    const std::string today = iso_date(s.Today);
    db.exec("CREATE VIEW register AS SELECT f.id AS id, l.id AS record, l.name AS name, h.surname AS surname, "
            "l.sex AS sex, l.kaimyou AS kaimyou, l.death AS death, l.death_age AS death_age, l.house AS house "
            "FROM persons f LEFT JOIN life_record lr ON lr.id = f.id "
            "JOIN persons l ON l.id = CASE WHEN lr.id IS NULL THEN f.id ELSE lr.record END "
            "LEFT JOIN houses h ON h.id = l.house "
            "WHERE NOT EXISTS (SELECT 1 FROM same_person sp WHERE sp.id = f.id) AND l.death <= '" + today + "' "
            "ORDER BY l.death, l.id");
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
