// A fresh folder for one test, /tmp/duz-<name>-XXXXXX, removed with all it holds when the test is
// done. When the folder cannot be made the constructor throws with the reason, which fails the test
// before it writes anywhere else.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace duz::test {

class TempDir {
 public:
  explicit TempDir(std::string_view name) {
    const std::string pattern = "/tmp/duz-" + std::string(name) + "-XXXXXX";
    std::string made = pattern;
    if (mkdtemp(made.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    dir_ = made;
  }
  // A destructor must not throw: what cannot be removed stays behind.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace duz::test
