// Many temples into a PostgreSQL database (libpq): the schema of the many-temple SQLite database
// (export/temples_db.h), made where missing, and each temple loaded by COPY in one transaction of
// its own, so that a temple the server refuses leaves nothing of itself behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "export/temples_db.h"
#include "platform/file_io.h"

namespace duz {

class PostgresTemples {
 public:
  // Connects with a libpq connection string ("host=/tmp dbname=temples", "postgresql://…").
  explicit PostgresTemples(const std::string& conninfo);
  ~PostgresTemples();
  PostgresTemples(const PostgresTemples&) = delete;
  PostgresTemples& operator=(const PostgresTemples&) = delete;

  // Whether the connection was made; the failure gives the server's or the library's reason.
  WriteResult connected() const;
  // Loads a temple: its row and the tables of its one-temple database `temple_db`. The first call
  // makes the schema where it is missing (one connection at a time, so that shards loading into
  // one server at once make it once) and the shared tables' rows where they are empty.
  WriteResult add(const TempleRow& row, const std::filesystem::path& temple_db);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace duz
