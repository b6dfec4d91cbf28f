// A dictionary folder written for a test: twenty small files in the program's format (Shift-JIS,
// CR LF), each replaceable before writing.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "population/dictionaries.h"
#include "temp_dir.h"

namespace duz::test {

class TempDict {
 public:
  TempDict() {
    lines_[1] = {"佐藤", "鈴木", "高橋"};
    for (int d = 2; d <= 7; ++d) lines_[d] = {"一郎", "二郎", "三郎"};
    lines_[5] = lines_[6] = lines_[7] = {"花子", "春子", "夏子"};
    lines_[8] = {"北海道", "青森県", "岩手県"};
    for (int d = 9; d <= 18; ++d) lines_[d] = {"光,2", "徳,1", "清,1", "雲,1", "松,1", "寿,1", "慈,1", "峰,1"};
    lines_[19] = {"1,明治,1868", "2,大正,1912", "3,昭和,1926"};
    lines_[20] = {"中野", "本", "栄"};
  }
  // UTF-8 lines of file d; written as Shift-JIS with CR LF after every line.
  std::vector<std::string>& lines(int d) { return lines_[d]; }
  // Raw bytes for file d, written instead of its lines.
  void raw(int d, std::string bytes) { raw_[d] = std::move(bytes); }
  void omit(int d) { omitted_[d] = true; }

  const std::filesystem::path& write() {
    std::filesystem::create_directories(dir() / "俗名");
    std::filesystem::create_directories(dir() / "戒名");
    for (int d = 1; d <= kDictFiles; ++d) {
      const auto file = dir() / (std::string(dict_relative_name(d)) + ".csv");
      std::filesystem::remove(file);
      if (omitted_[d]) continue;
      std::ofstream out(file, std::ios::binary);
      if (raw_.count(d)) {
        out << raw_[d];
        continue;
      }
      for (const std::string& l : lines_[d]) out << sj(l) << "\r\n";
    }
    return dir();
  }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_{"dict"};
  std::map<int, std::vector<std::string>> lines_;
  std::map<int, std::string> raw_;
  std::map<int, bool> omitted_;
};

}  // namespace duz::test
