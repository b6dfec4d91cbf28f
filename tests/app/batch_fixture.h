// The batch tool run as a user runs it, for its tests: the command, its exit status and output,
// and readers of what it writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "temp_dir.h"

namespace duz::test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class BatchTool : public ::testing::Test {
 protected:
  // Runs the tool with args; `stdout_to` replaces the redirection of standard output to a file.
  Result run(const std::vector<std::string>& args, const std::string& stdout_to = "") {
    std::string cmd = quoted(std::string(DUZ_BIN_DIR) + "/duzavuru-batch");
    for (const std::string& a : args) cmd += " " + quoted(a);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    cmd += (stdout_to.empty() ? " >" + quoted(out.string()) : " " + stdout_to) + " 2>" + quoted(err.string());
    const int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
  }

  duz::test::TempDir tmp_{"batch"};
  const fs::path& dir_ = tmp_.path();
};

// Splits an RFC 4180 file into records of fields.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted_field = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted_field) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted_field = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted_field = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The raw text of a field of the one-line JSON summary: a number, a string with its quotes, an
// object or a list (the summary nests nothing deeper).
inline std::string summary_field(const std::string& summary, const std::string& name) {
  const std::regex field("\"" + name + "\":(\"[^\"]*\"|\\{[^{}]*\\}|\\[[^\\]]*\\]|[^,{}\\[\\]]+)");
  std::smatch m;
  return std::regex_search(summary, m, field) ? m[1].str() : "";
}

}  // namespace duz::test
