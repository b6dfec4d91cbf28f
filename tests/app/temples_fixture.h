// Readers of a many-temple run's output for its tests: temples.csv, the folders' files, the rows of
// an SQLite database's tables.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "file_helpers.h"

namespace duz::test {

// Every file under dir by its path relative to dir, with its bytes.
inline std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[std::filesystem::relative(e.path(), dir).string()] = read_all(e.path());
  }
  return files;
}

// The rows of a query, each as its columns' texts joined by "|" (NULL as "∅").
inline std::vector<std::string> query_rows(const std::filesystem::path& db_file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << db_file;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto* t = sqlite3_column_text(st, c);
      row += (c == 0 ? "" : "|") + (t == nullptr ? std::string("∅") : std::string(reinterpret_cast<const char*>(t)));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A temple as temples.csv lists it: the column names of the header with the row's values.
struct TempleListed {
  std::map<std::string, std::string> values;
  // The options of a one-temple run that makes it again: --seed, --today and every setting.
  std::vector<std::string> remake;
};

inline std::vector<TempleListed> temples_listed(const std::filesystem::path& csv) {
  const auto rows = parse_csv(read_all(csv));
  std::vector<TempleListed> temples;
  if (rows.empty()) return temples;
  const std::vector<std::string>& header = rows.front();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    TempleListed& t = temples.emplace_back();
    bool setting = false;
    for (std::size_t c = 0; c < header.size() && c < rows[r].size(); ++c) {
      const std::string& name = header[c];
      t.values[name] = rows[r][c];
      if (name == "houses") setting = false;
      if (setting) t.remake.insert(t.remake.end(), {"--set", name + "=" + rows[r][c]});
      if (name == "today") setting = true;
    }
    t.remake.insert(t.remake.begin(), {"--seed", t.values["seed"], "--today", t.values["today"]});
  }
  return temples;
}

// The tables of a database that hold a temple's records (a leading column temple), by name.
inline std::vector<std::string> temple_tables(const std::filesystem::path& db) {
  return query_rows(db,
                    "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name <> 'temples' AND EXISTS "
                    "(SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'temple') ORDER BY m.name");
}

// The columns of a table after its first, joined for a SELECT.
inline std::string columns_after_temple(const std::filesystem::path& db, const std::string& table) {
  std::string list;
  for (const std::string& c : query_rows(db, "SELECT name FROM pragma_table_info('" + table + "') WHERE cid > 0")) {
    list += (list.empty() ? "\"" : ", \"") + c + "\"";
  }
  return list;
}

}  // namespace duz::test
