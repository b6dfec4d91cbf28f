// What every column of every file and database table the program writes means: the text of the
// data dictionary (docs/data-dictionary.md, which a test holds to this table) and of the
// database's table `columns`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duz {

// Where a column is found: in the table's CSV file only, in its database table only, or in both.
enum class ColumnIn : std::uint8_t { both, file, database };

struct ColumnDoc {
  // The database table or view; for a CSV file without a table, the batch tool's option that
  // writes it ("--register", "--memorial").
  std::string table;
  std::string column;
  ColumnIn in;
  std::string description;  // UTF-8, one paragraph without "|" (it is a Markdown table cell)
};

// Table by table in the order the data dictionary lists them, each table's columns in the order
// its file and table have them.
const std::vector<ColumnDoc>& column_docs();

}  // namespace duz
