// Many temples in one database. Each temple's sample is first written as the one-temple database
// (write_sample_sqlite); its tables are then copied into the many-temple database with a leading
// column `temple`, part of every key and of every link between a temple's records, beside a table
// `temples` of one row per temple. The tables of codes and descriptions that every temple shares
// (occupations, districts, columns) are there once, without the column. The schema is read from the
// first temple's database, so it follows the one-temple database as that grows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv.h"
#include "platform/file_io.h"
#include "platform/tdatetime.h"
#include "population/settings.h"

namespace duz {

// One temple as the temples table and temples.csv list it: enough to make it again alone
// (duzavuru-batch --seed SEED --today TODAY --set NAME=VALUE…) and what its sample holds.
struct TempleRow {
  int64_t temple = 0;
  std::string name;      // Shift-JIS
  std::string address1;  // Shift-JIS
  uint64_t seed = 0;
  TDateTime today = 0;
  std::array<int32_t, kBoxCount> settings{};  // as --set takes them
  int32_t houses = 0;
  int32_t persons = 0;
  int32_t extinct = 0;
  int32_t surviving = 0;
  bool capacity_full = false;
};

// The columns of temples.csv and of the table temples, in order: temple, name, address1, seed,
// today, every setting under its name, houses, persons, extinct, surviving, capacity_full.
struct TempleColumn {
  std::string name;
  bool text;  // a text (name, address1, today), else an integer
};
const std::vector<TempleColumn>& temple_columns();

// One value of a row, in the order of temple_columns: a Shift-JIS text or an integer.
struct TempleValue {
  bool text = false;
  int64_t integer = 0;
  std::string sjis;
};
std::vector<TempleValue> temple_values(const TempleRow& row);

// temples.csv: the header and one row per temple.
std::string temple_csv_header();
void write_temple_csv_row(CsvRows& csv, const TempleRow& row);

// The tables of a one-temple database as the many-temple database holds them.
struct TableColumn {
  std::string name;
  std::string type;  // INTEGER or TEXT
  bool not_null = false;
};
struct TableLink {
  std::string column;  // the column of this table
  std::string table;   // the table it refers to
  std::string target;  // the column there
};
struct TableSchema {
  std::string name;
  bool shared = false;  // the same in every temple: once, without the temple column
  std::string sql;      // a shared table's own CREATE statement
  std::vector<TableColumn> columns;
  std::vector<std::string> key;  // after temple
  std::vector<TableLink> links;
};
struct IndexSchema {
  std::string name;
  std::string table;
  std::vector<std::string> columns;  // after temple
  std::string where;                 // a partial index's condition, else empty
};
struct TempleSchema {
  std::vector<TableSchema> tables;  // in the order the one-temple database made them
  std::vector<IndexSchema> indexes;
};

// Reads the schema of the one-temple database `file`; an empty schema when it cannot be read.
TempleSchema read_temple_schema(const std::filesystem::path& file);

enum class SqlDialect { sqlite, postgres };

// A name as SQL quotes it.
std::string quoted_name(std::string_view name);
// The statements that make the many-temple schema: the temples table and every table with its
// links (for PostgreSQL, checked at the end of each transaction: a temple's houses and persons name
// each other), then the indexes and views.
std::vector<std::string> temple_schema_tables(const TempleSchema& schema, SqlDialect dialect);
std::vector<std::string> temple_schema_indexes(const TempleSchema& schema, SqlDialect dialect);

// The many-temple SQLite database, built under a temporary name beside `file` and put in place by
// finish(), so a failure leaves what was under the name before.
class TemplesSqlite {
 public:
  explicit TemplesSqlite(const std::filesystem::path& file);
  ~TemplesSqlite();
  TemplesSqlite(const TemplesSqlite&) = delete;
  TemplesSqlite& operator=(const TemplesSqlite&) = delete;

  // Adds a temple: its row and the tables of its one-temple database `temple_db`.
  WriteResult add(const TempleRow& row, const std::filesystem::path& temple_db);
  // Builds the indexes and views and puts the database in place.
  WriteResult finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace duz
