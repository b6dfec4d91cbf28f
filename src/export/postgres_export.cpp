#include "export/postgres_export.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "platform/sjis.h"

namespace duz {
namespace fs = std::filesystem;

namespace {

// The advisory lock that makes the schema one connection at a time: "duzavuru" in ASCII.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7311146993571787125)";

// A value as COPY's text format writes it: backslash, tab, line feed and carriage return escaped.
void append_copy_text(std::string& line, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
}

std::string quoted_literal(std::string_view text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// The server's message on one line: its lines (the error, DETAIL, CONTEXT) joined by "; ".
std::string trimmed(const char* message) {
  std::string m;
  for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
    if (*c != '\n')
      m += *c;
    else if (c[1] != '\0')
      m += "; ";
  }
  while (!m.empty() && m.back() == ' ') m.pop_back();
  return m;
}

}  // namespace

struct PostgresTemples::Impl {
  PGconn* conn = nullptr;
  bool schema_made = false;
  std::string error;

  ~Impl() {
    if (conn != nullptr) PQfinish(conn);
  }

  bool ok() const { return error.empty(); }

  // Runs a statement that returns no rows; the first failure is kept.
  void exec(const std::string& sql) {
    if (!ok()) return;
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) error = trimmed(PQresultErrorMessage(r));
    PQclear(r);
  }

  // COPY of rows given one by one as their lines' values (nullopt: NULL).
  class Copy {
   public:
    Copy(Impl& m, const std::string& table, const std::vector<std::string>& columns) : m_(m) {
      std::string sql = "COPY " + quoted_name(table) + " (";
      for (std::size_t i = 0; i < columns.size(); ++i) sql += (i == 0 ? "" : ", ") + quoted_name(columns[i]);
      sql += ") FROM STDIN";
      if (!m_.ok()) return;
      PGresult* r = PQexec(m_.conn, sql.c_str());
      if (PQresultStatus(r) != PGRES_COPY_IN) m_.error = trimmed(PQresultErrorMessage(r));
      PQclear(r);
    }
    void value(const char* text) {
      if (!first_in_row_) line_ += '\t';
      first_in_row_ = false;
      if (text == nullptr)
        line_ += "\\N";
      else
        append_copy_text(line_, text);
    }
    void end_row() {
      line_ += '\n';
      first_in_row_ = true;
      if (line_.size() >= (1u << 16)) flush();
    }
    // Sends what is left and ends the COPY, taking the server's verdict.
    void finish() {
      flush();
      if (!m_.ok()) return;
      if (PQputCopyEnd(m_.conn, nullptr) != 1) {
        m_.error = trimmed(PQerrorMessage(m_.conn));
        return;
      }
      PGresult* r = PQgetResult(m_.conn);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) m_.error = trimmed(PQresultErrorMessage(r));
      PQclear(r);
      while ((r = PQgetResult(m_.conn)) != nullptr) PQclear(r);
    }

   private:
    void flush() {
      if (m_.ok() && !line_.empty() && PQputCopyData(m_.conn, line_.data(), static_cast<int>(line_.size())) != 1) {
        m_.error = trimmed(PQerrorMessage(m_.conn));
      }
      line_.clear();
    }
    Impl& m_;
    std::string line_;
    bool first_in_row_ = true;
  };

  // Every row of `table` in the temple's database, after the temple's number when it is given.
  void copy_table(sqlite3* db, const TableSchema& t, const std::string* temple) {
    std::vector<std::string> columns;
    if (temple != nullptr) columns.push_back("temple");
    for (const TableColumn& c : t.columns) columns.push_back(c.name);
    Copy copy(*this, t.name, columns);
    sqlite3_stmt* st = nullptr;
    if (ok() &&
        sqlite3_prepare_v2(db, ("SELECT * FROM " + quoted_name(t.name)).c_str(), -1, &st, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
    }
    while (ok() && st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      if (temple != nullptr) copy.value(temple->c_str());
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        copy.value(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      }
      copy.end_row();
    }
    sqlite3_finalize(st);
    copy.finish();
  }

  // The whole schema with the shared tables' rows, unless the temples table is there already.
  void make_schema(sqlite3* db, const TempleSchema& schema) {
    exec("BEGIN");
    exec(kSchemaLock);
    if (ok() && !exists("temples")) {
      for (const std::string& s : temple_schema_tables(schema, SqlDialect::postgres)) exec(s);
      for (const TableSchema& t : schema.tables) {
        if (t.shared) copy_table(db, t, nullptr);
      }
      for (const std::string& s : temple_schema_indexes(schema, SqlDialect::postgres)) exec(s);
    }
    exec("COMMIT");
  }

  bool exists(const std::string& table) {
    const std::string sql = "SELECT to_regclass(" + quoted_literal(quoted_name(table)) + ") IS NOT NULL";
    PGresult* r = PQexec(conn, sql.c_str());
    bool found = false;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
      found = std::string_view(PQgetvalue(r, 0, 0)) == "t";
    else
      error = trimmed(PQresultErrorMessage(r));
    PQclear(r);
    return found;
  }
};

PostgresTemples::PostgresTemples(const std::string& conninfo) : impl_(std::make_unique<Impl>()) {
  impl_->conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(impl_->conn) != CONNECTION_OK) {
    impl_->error = trimmed(PQerrorMessage(impl_->conn));
    return;
  }
  if (PQsetClientEncoding(impl_->conn, "UTF8") != 0) impl_->error = trimmed(PQerrorMessage(impl_->conn));
  // The server's notices ("relation … already exists, skipping") are not the tool's to show.
  PQsetNoticeProcessor(
      impl_->conn, [](void*, const char*) {}, nullptr);
}

PostgresTemples::~PostgresTemples() = default;

WriteResult PostgresTemples::connected() const {
  if (impl_->ok()) return {};
  return {false, impl_->error, 0};
}

WriteResult PostgresTemples::add(const TempleRow& row, const fs::path& temple_db) {
  Impl& m = *impl_;
  sqlite3* db = nullptr;
  if (m.ok() &&
      sqlite3_open_v2(temple_db.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    m.error = "cannot read " + shown(temple_db.string()) + ": " + sqlite3_errmsg(db);
  }
  const TempleSchema schema = read_temple_schema(temple_db);
  if (m.ok() && schema.tables.empty()) m.error = "no tables in " + shown(temple_db.string());
  if (m.ok() && !m.schema_made) {
    m.make_schema(db, schema);
    m.schema_made = m.ok();
  }
  if (m.ok()) {
    m.exec("BEGIN");
    {
      std::vector<std::string> columns;
      for (const TempleColumn& c : temple_columns()) columns.push_back(c.name);
      Impl::Copy copy(m, "temples", columns);
      for (const TempleValue& v : temple_values(row))
        copy.value((v.text ? utf8(v.sjis) : std::to_string(v.integer)).c_str());
      copy.end_row();
      copy.finish();
    }
    const std::string temple = std::to_string(row.temple);
    for (const TableSchema& t : schema.tables) {
      if (!t.shared) m.copy_table(db, t, &temple);
    }
    m.exec("COMMIT");
  }
  sqlite3_close(db);
  if (m.ok()) return {};
  WriteResult failed{false, m.error, 0};
  // The temple's transaction is undone; the connection can go on with the next one.
  m.error.clear();
  m.exec("ROLLBACK");
  m.error.clear();
  return failed;
}

}  // namespace duz
