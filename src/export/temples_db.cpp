/*
 * Gathers the databases of many temples into one, where every row that differs between temples
 * carries its temple's number in front. The schema is not written out here but read from the first
 * temple's database and turned into CREATE statements for SQLite or PostgreSQL, with keys, links
 * and indexes widened by the temple column. Tables with the same rows everywhere are copied once
 * and keep their own keys. For SQLite the order is construct, add once per temple, then finish,
 * which builds indexes and views and puts the temporary file in place. The first error is kept and
 * turns the later statements into no-ops. The table temples and its CSV form share one list of
 * columns and one list of values, matched by position.
 */
#include "export/temples_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

#include "platform/sjis.h"

namespace duz {
namespace fs = std::filesystem;

namespace {

// Tables whose rows are the same in every temple.
constexpr std::string_view kSharedTables[] = {"occupations", "districts", "columns"};

// Decides by name alone, and much hangs on it: a shared table gets no temple column, is filled
// from the first temple only, and is linked to by its own key without the temple.
bool is_shared(std::string_view table) {
  for (const std::string_view s : kSharedTables) {
    if (s == table) return true;
  }
  return false;
}

// An SQL NULL has no text pointer and comes back as an empty string, so callers can't tell the two
// apart.
std::string column_text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
}

// The rows of a query, each as its columns' texts.
std::vector<std::vector<std::string>> query(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* st = nullptr;
  // A statement that does not prepare yields no rows.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int c = 0; c < sqlite3_column_count(st); ++c) row.push_back(column_text(st, c));
  }
  sqlite3_finalize(st);
  return rows;
}

// Quotes and joins the names, with `first` ahead of the others if it is not empty: the column
// family with first temple gives "temple", "family".
std::string names(const std::vector<std::string>& columns, std::string_view first = {}) {
  std::string list = first.empty() ? std::string() : quoted_name(first);
  for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + quoted_name(c);
  return list;
}

// The views of the one-temple database over the temples' tables: a person's parents, and the
// deceased as the register lists them by the Today of each temple's sample.
constexpr const char* kViews[] = {
    "parents AS SELECT c.temple AS temple, c.child AS person, f.husband AS father, f.wife AS mother "
    "FROM children c JOIN families f ON f.temple = c.temple AND f.family = c.family",
    "register AS SELECT d.temple AS temple, coalesce(sp.person, l.id) AS id, l.id AS record, l.name AS name, "
    "h.surname AS surname, l.sex AS sex, l.kaimyou AS kaimyou, d.death AS death, l.death_age AS death_age, "
    "l.house AS house "
    "FROM deaths d JOIN sample s ON s.temple = d.temple JOIN persons l ON l.temple = d.temple AND l.id = d.person "
    "LEFT JOIN same_person sp ON sp.temple = l.temple AND sp.id = l.id "
    "LEFT JOIN houses h ON h.temple = l.temple AND h.id = l.house "
    "WHERE d.death <= s.today ORDER BY d.temple, d.death, d.person",
};

}  // namespace

// The order is a contract: temple_values gives its values in the same order, and both the CSV rows
// and the INSERT into temples match them by position alone. A column added here needs its value at
// the same place there. The list is built once, on the first call.
const std::vector<TempleColumn>& temple_columns() {
  static const std::vector<TempleColumn> columns = [] {
    std::vector<TempleColumn> c = {
        {"temple", false}, {"name", true}, {"address1", true}, {"seed", false}, {"today", true}};
    // One column per box setting, so a row's settings must hold as many numbers as box_specs() has
    // entries, in the same order.
    for (const BoxSpec& b : box_specs()) c.push_back({b.setting, false});
    for (const char* n : {"houses", "persons", "extinct", "surviving", "capacity_full"}) c.push_back({n, false});
    return c;
  }();
  return columns;
}

// Texts stay in Shift-JIS here; the CSV row takes them as they are and the database converts them
// to UTF-8 when binding.
std::vector<TempleValue> temple_values(const TempleRow& row) {
  const auto integer = [](int64_t v) { return TempleValue{false, v, {}}; };
  const auto text = [](std::string s) { return TempleValue{true, 0, std::move(s)}; };
  std::vector<TempleValue> v = {integer(row.temple), text(row.name), text(row.address1),
                                integer(static_cast<int64_t>(row.seed)), text(iso_date(row.today))};
  for (const int32_t s : row.settings) v.push_back(integer(s));
  for (const int64_t n : {int64_t{row.houses}, int64_t{row.persons}, int64_t{row.extinct}, int64_t{row.surviving},
                          int64_t{row.capacity_full ? 1 : 0}})
    v.push_back(integer(n));
  return v;
}

std::string temple_csv_header() {
  std::string header;
  for (const TempleColumn& c : temple_columns()) header += (header.empty() ? "" : ",") + c.name;
  return header;
}

void write_temple_csv_row(CsvRows& csv, const TempleRow& row) {
  for (const TempleValue& v : temple_values(row)) {
    if (v.text)
      csv.text(v.sjis);
    else
      csv.integer(v.integer);
  }
  csv.end_row();
}

// A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
std::string quoted_name(std::string_view name) {
  std::string q = "\"";
  for (const char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Reads tables and indexes in the order they were created. A file that can't be opened gives an
// empty schema, which add reports as a database without tables.
TempleSchema read_temple_schema(const fs::path& file) {
  TempleSchema schema;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    return schema;
  }
  for (const auto& t : query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")) {
    TableSchema& table = schema.tables.emplace_back();
    table.name = t[0];
    table.shared = is_shared(table.name);
    table.sql = t[1];
    std::vector<std::pair<int, std::string>> key;
    for (const auto& c :
         query(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(" + quoted_name(table.name) + ")")) {
      table.columns.push_back({c[0], c[1], c[2] == "1"});
      // pk is the column's place in the primary key counted from 1, and 0 outside it. The key may
      // be declared in another order than the columns, so the places are collected and sorted: b
      // with 2 and a with 1 give the key a, b.
      if (c[3] != "0") key.emplace_back(std::stoi(c[3]), c[0]);
    }
    std::sort(key.begin(), key.end());
    for (auto& k : key) table.key.push_back(std::move(k.second));
    for (const auto& l : query(
             db, "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(" + quoted_name(table.name) + ")")) {
      table.links.push_back({l[0], l[1], l[2]});
    }
  }
  // Indexes that SQLite makes by itself for a key have no SQL text; they are left out because the
  // CREATE TABLE statements bring them back.
  for (const auto& i :
       query(db,
             "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid")) {
    IndexSchema& index = schema.indexes.emplace_back();
    index.name = i[0];
    index.table = i[1];
    for (const auto& c :
         query(db, "SELECT name FROM pragma_index_info(" + quoted_name(index.name) + ") ORDER BY seqno")) {
      index.columns.push_back(c[0]);
    }
    // The condition of a partial index is found only in its SQL text. The 7 is the length of "
    // WHERE ", so "... WHERE x > 0" leaves "x > 0".
    if (const std::size_t w = i[2].find(" WHERE "); w != std::string::npos) index.where = i[2].substr(w + 7);
  }
  sqlite3_close(db);
  return schema;
}

// The statements must run in the order returned: temples first, then the tables, and for
// PostgreSQL the links last.
std::vector<std::string> temple_schema_tables(const TempleSchema& schema, SqlDialect dialect) {
  const bool pg = dialect == SqlDialect::postgres;
  // PostgreSQL then checks the links at commit, so within one transaction rows may arrive before
  // those they refer to.
  const std::string deferred = pg ? " DEFERRABLE INITIALLY DEFERRED" : "";
  // PostgreSQL gets bigint for INTEGER and text for every other type; SQLite keeps the declared
  // type.
  const auto type = [pg](const std::string& t) { return pg ? (t == "INTEGER" ? "bigint" : "text") : t; };
  std::vector<std::string> sql;
  {
    std::string s = "CREATE TABLE temples (";
    for (const TempleColumn& c : temple_columns()) {
      s += quoted_name(c.name) + " " + type(c.text ? "TEXT" : "INTEGER") + " NOT NULL" +
           (c.name == "temple" ? " PRIMARY KEY" : "") + ", ";
    }
    // Cuts the ", " left after the last column. The other tables need no cut, as their PRIMARY KEY
    // clause follows the columns.
    s.resize(s.size() - 2);
    sql.push_back(s + ")");
  }
  // PostgreSQL refers only to tables that exist: its links are added once every table is made.
  std::vector<std::string> links;
  for (const TableSchema& t : schema.tables) {
    // Nothing changes in a shared table under SQLite, so its own statement is used word for word.
    if (t.shared && !pg) {
      sql.push_back(t.sql);
      continue;
    }
    std::string s = "CREATE TABLE " + quoted_name(t.name) + " (";
    std::vector<std::string> refs;
    if (!t.shared) {
      s += "temple " + type("INTEGER") + " NOT NULL, ";
      refs.push_back("FOREIGN KEY (temple) REFERENCES temples (temple)" + deferred);
    }
    for (const TableColumn& c : t.columns)
      s += quoted_name(c.name) + " " + type(c.type) + (c.not_null ? " NOT NULL" : "") + ", ";
    // With the temple leading the key, the same id may occur in several temples, and one temple's
    // rows lie together.
    s += "PRIMARY KEY (" + names(t.key, t.shared ? "" : "temple") + ")";
    for (const TableLink& l : t.links) {
      // A link to a shared table names one column; any other must stay within its temple. Column
      // house linked to id of houses becomes (temple, "house") REFERENCES "houses" (temple, "id"),
      // which matches the target's widened key.
      if (is_shared(l.table)) {
        refs.push_back("FOREIGN KEY (" + quoted_name(l.column) + ") REFERENCES " + quoted_name(l.table) + " (" +
                       quoted_name(l.target) + ")" + deferred);
      } else {
        refs.push_back("FOREIGN KEY (temple, " + quoted_name(l.column) + ") REFERENCES " + quoted_name(l.table) +
                       " (temple, " + quoted_name(l.target) + ")" + deferred);
      }
    }
    for (const std::string& r : refs) {
      if (pg)
        links.push_back("ALTER TABLE " + quoted_name(t.name) + " ADD " + r);
      else
        s += ", " + r;
    }
    s += ")";
    // The rows are the key's order: a table without rowids keeps them once, in that order.
    if (!pg && !t.shared) s += " WITHOUT ROWID";
    sql.push_back(s);
  }
  sql.insert(sql.end(), links.begin(), links.end());
  return sql;
}

// The tables must exist before these run. An index on a per-temple table gets temple as its first
// column, as the key does, and a partial index keeps its condition.
std::vector<std::string> temple_schema_indexes(const TempleSchema& schema, SqlDialect dialect) {
  (void)dialect;
  std::vector<std::string> sql;
  for (const IndexSchema& i : schema.indexes) {
    const bool shared = is_shared(i.table);
    sql.push_back("CREATE INDEX " + quoted_name(i.name) + " ON " + quoted_name(i.table) + " (" +
                  names(i.columns, shared ? "" : "temple") + ")" + (i.where.empty() ? "" : " WHERE " + i.where));
  }
  for (const char* view : kViews) sql.push_back(std::string("CREATE VIEW ") + view);
  return sql;
}

// Holds the connection, the temporary file and the first error. Once ok() is false exec does
// nothing, so callers can run a series of statements and look at the result at the end.
struct TemplesSqlite::Impl {
  explicit Impl(const fs::path& file) : temp(file) {}
  // The body runs before the members are destroyed, so the connection is closed before temp goes.
  ~Impl() {
    if (db != nullptr) sqlite3_close(db);
  }

  bool ok() const { return error.empty() && temp.ok(); }
  void exec(const std::string& sql) {
    if (!ok()) return;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      error_errno = sqlite3_system_errno(db);
    }
  }
  WriteResult result() {
    if (!temp.ok()) return temp.failure();
    if (error.empty()) return {};
    // An SQLite error without a system error behind it is passed on as EIO, with SQLite's own
    // message added in brackets so that the cause isn't lost.
    temp.fail(error_errno != 0 ? error_errno : EIO);
    WriteResult r = temp.failure();
    if (error_errno == 0) r.message += " (" + error + ")";
    return r;
  }

  TempFileBeside temp;
  sqlite3* db = nullptr;
  TempleSchema schema;
  // Set once the first add has made the tables; finish uses it to tell an empty collection.
  bool started = false;
  std::string error;
  int error_errno = 0;
};

TemplesSqlite::TemplesSqlite(const fs::path& file) : impl_(std::make_unique<Impl>(file)) {
  // As the one-temple writer does before the library's first use (this may come first): the
  // library's count of memory in use takes a lock on every allocation, which every worker writing
  // its temple's database would wait on.
  static const int unlocked = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)unlocked;
  // The connection stays null here, which is harmless to exec because ok() already fails.
  if (!impl_->temp.ok()) return;
  // Opened without SQLITE_OPEN_CREATE, so the temporary file must already exist; an empty file
  // counts as an empty database.
  if (sqlite3_open_v2(impl_->temp.temp_name().c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    impl_->error = sqlite3_errmsg(impl_->db);
    return;
  }
  // As the one-temple database: no journal and no syncing, the file is a temporary until complete.
  impl_->exec(
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=65536; PRAGMA cache_size=-131072; "
      "PRAGMA temp_store=MEMORY; PRAGMA locking_mode=EXCLUSIVE; PRAGMA encoding='UTF-8'");
}

TemplesSqlite::~TemplesSqlite() = default;

WriteResult TemplesSqlite::add(const TempleRow& row, const fs::path& temple_db) {
  Impl& m = *impl_;
  sqlite3_stmt* attach = nullptr;
  // The path is bound as a parameter, so quotes in it need no escaping. The attached database is
  // called temple, and main is the one being built; since both hold tables of the same names, the
  // statements below name the database each time.
  if (m.ok() && sqlite3_prepare_v2(m.db, "ATTACH ?1 AS temple", -1, &attach, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(attach, 1, temple_db.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attach) != SQLITE_DONE) m.error = sqlite3_errmsg(m.db);
  } else if (m.ok()) {
    m.error = sqlite3_errmsg(m.db);
  }
  sqlite3_finalize(attach);
  if (!m.ok()) return m.result();
  // The first temple's database sets the schema for all. Later ones must have the same tables with
  // their columns in the same order, because rows are copied with SELECT * by position.
  if (!m.started) {
    m.schema = read_temple_schema(temple_db);
    if (m.schema.tables.empty()) m.error = "no tables in the temple's database";
    m.exec("BEGIN");
    for (const std::string& s : temple_schema_tables(m.schema, SqlDialect::sqlite)) m.exec(s);
    for (const TableSchema& t : m.schema.tables) {
      if (t.shared) m.exec("INSERT INTO main." + quoted_name(t.name) + " SELECT * FROM temple." + quoted_name(t.name));
    }
    m.exec("COMMIT");
    m.started = true;
  }
  // One transaction for each temple, instead of one for every statement.
  m.exec("BEGIN");
  {
    std::string insert = "INSERT INTO main.temples VALUES (";
    for (std::size_t i = 0; i < temple_columns().size(); ++i) insert += i == 0 ? "?" : ", ?";
    sqlite3_stmt* ins = nullptr;
    if (m.ok() && sqlite3_prepare_v2(m.db, (insert + ")").c_str(), -1, &ins, nullptr) == SQLITE_OK) {
      int col = 1;
      for (const TempleValue& v : temple_values(row)) {
        if (v.text) {
          const std::string t = utf8(v.sjis);
          sqlite3_bind_text(ins, col++, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_int64(ins, col++, v.integer);
        }
      }
      if (sqlite3_step(ins) != SQLITE_DONE) m.error = sqlite3_errmsg(m.db);
    } else if (m.ok()) {
      m.error = sqlite3_errmsg(m.db);
    }
    sqlite3_finalize(ins);
  }
  // The number goes into the SELECT as a constant and fills the leading temple column: for temple
  // 3, INSERT INTO main."persons" SELECT 3, * FROM temple."persons".
  const std::string k = std::to_string(row.temple);
  for (const TableSchema& t : m.schema.tables) {
    if (!t.shared)
      m.exec("INSERT INTO main." + quoted_name(t.name) + " SELECT " + k + ", * FROM temple." + quoted_name(t.name));
  }
  m.exec("COMMIT");
  // Detached also after a failure, so that the next add can attach again.
  if (sqlite3_exec(m.db, "DETACH temple", nullptr, nullptr, nullptr) != SQLITE_OK && m.error.empty()) {
    m.error = sqlite3_errmsg(m.db);
  }
  return m.result();
}

// The last call: the connection is gone afterwards, so no temple can be added. Indexes are built
// here in one pass over the complete rows rather than kept up to date through every add.
WriteResult TemplesSqlite::finish() {
  Impl& m = *impl_;
  m.exec("BEGIN");
  if (!m.started) {
    // No temple was added: the temples table alone.
    for (const std::string& s : temple_schema_tables(TempleSchema{}, SqlDialect::sqlite)) m.exec(s);
  } else {
    for (const std::string& s : temple_schema_indexes(m.schema, SqlDialect::sqlite)) m.exec(s);
  }
  m.exec("COMMIT");
  // The database must be closed before the file is renamed, so that everything is written out and
  // a failure to close still keeps the file from being put in place.
  if (m.ok() && sqlite3_close(m.db) != SQLITE_OK) m.error = sqlite3_errmsg(m.db);
  m.db = nullptr;
  if (!m.ok()) return m.result();
  m.temp.put_in_place();
  // Asked again after the renaming, so that a failure there reaches the caller.
  return m.result();
}

}  // namespace duz
