// Reading and writing whole files, and listing a folder, for the tests of the writers.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace duz::test {

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Names of the files in dir in order, each followed by a space, to see what is left there.
inline std::string listing(const std::filesystem::path& dir) {
  std::set<std::string> sorted;
  for (const auto& e : std::filesystem::directory_iterator(dir)) sorted.insert(e.path().filename().string());
  std::string names;
  for (const std::string& n : sorted) names += n + " ";
  return names;
}

}  // namespace duz::test
