// The data dictionary: docs/data-dictionary.md describes exactly the columns of the program's own
// table of them (which the database's table `columns` carries), with the same words, and every
// column of every CSV file the program writes is in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "export/csv.h"
#include "export/data_dictionary.h"
#include "export/register_csv.h"
#include "line_fixture.h"
#include "population/death_register.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string where(ColumnIn in) {
  switch (in) {
    case ColumnIn::both: return "CSV and database";
    case ColumnIn::file: return "CSV";
    case ColumnIn::database: return "database";
  }
  return {};
}

// A described column as one line: table, column, where, description.
std::string line_of(const std::string& table, const std::string& column, const std::string& in,
                    const std::string& description) {
  return table + " | " + column + " | " + in + " | " + description;
}

// The column rows of the document: under each heading "### `TABLE`…", the rows
// "| `COLUMN` | WHERE | DESCRIPTION |".
std::vector<std::string> document_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  std::string table;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) table.clear();
    if (line.starts_with("### `")) {
      const std::size_t end = line.find('`', 5);
      table = line.substr(5, end - 5);
      continue;
    }
    if (table.empty() || !line.starts_with("| `")) continue;
    const std::size_t col_end = line.find("` | ");
    const std::size_t in_end = line.find(" | ", col_end + 4);
    EXPECT_TRUE(col_end != std::string::npos && in_end != std::string::npos && line.ends_with(" |")) << line;
    if (col_end == std::string::npos || in_end == std::string::npos) continue;
    rows.push_back(line_of(table, line.substr(3, col_end - 3), line.substr(col_end + 4, in_end - col_end - 4),
                           line.substr(in_end + 3, line.size() - in_end - 5)));
  }
  return rows;
}

TEST(DataDictionary, DocumentDescribesTheColumnsOfTheTable) {
  const std::string doc = read_all(fs::path(DUZ_SOURCE_DATA).parent_path() / "docs" / "data-dictionary.md");
  ASSERT_FALSE(doc.empty());
  std::vector<std::string> expected;
  std::string markdown;  // the rows as the document should have them, to mend it from
  std::string table;
  for (const ColumnDoc& c : column_docs()) {
    EXPECT_EQ(c.description.find('|'), std::string::npos) << c.table << "." << c.column;
    EXPECT_EQ(c.description.find('\n'), std::string::npos) << c.table << "." << c.column;
    expected.push_back(line_of(c.table, c.column, where(c.in), c.description));
    if (c.table != table) {
      table = c.table;
      markdown += "\n### `" + table + "`\n\n| column | in | description |\n|---|---|---|\n";
    }
    markdown += "| `" + c.column + "` | " + where(c.in) + " | " + c.description + " |\n";
  }
  EXPECT_EQ(document_rows(doc), expected) << "The column sections should read:\n" << markdown;
}

// The header of every CSV file the program writes names the columns the table describes for it,
// in the same order.
TEST(DataDictionary, EveryFileColumnIsDescribed) {
  char tmpl[] = "/tmp/duz-dict-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const auto s = test::make_line_store();
  ASSERT_TRUE(write_sample_csv(*s, dir).ok);
  const std::vector<int32_t> persons = death_register(*s, RegisterOrder::by_death);
  ASSERT_TRUE(write_register_csv(*s, persons, dir / "register.csv").ok);
  ASSERT_TRUE(write_memorial_csv(*s, memorials_of_year(*s, persons, 1900), "", dir / "memorial.csv").ok);
  const struct {
    const char* table;
    const char* file;
  } files[] = {{"persons", "persons.csv"},       {"houses", "houses.csv"},         {"families", "families.csv"},
               {"children", "children.csv"},     {"--register", "register.csv"},   {"--memorial", "memorial.csv"}};
  for (const auto& f : files) {
    std::string header = read_all(dir / f.file);
    header = header.substr(0, header.find("\r\n"));
    if (header.starts_with("\xEF\xBB\xBF")) header.erase(0, 3);
    std::string described;
    for (const ColumnDoc& c : column_docs()) {
      if (c.table == f.table && c.in != ColumnIn::database) described += (described.empty() ? "" : ",") + c.column;
    }
    EXPECT_EQ(described, header) << f.file;
  }
  fs::remove_all(dir);
}

}  // namespace
