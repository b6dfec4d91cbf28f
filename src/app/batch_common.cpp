/*
 * Writes a finished line to standard output with any failure reported, and turns a text into a
 * quoted JSON string for such a line.
 */
#include "app/batch_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace duz {

bool put_line(const std::string& line) {
  errno = 0;
  // The flush belongs to the test: output is buffered, so a full device may show only when the
  // bytes leave.
  if (std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0) return true;
  std::cerr << "duzavuru-batch: cannot write to standard output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
  return false;
}

std::string json_string(std::string_view text) {
  std::string j = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      j += '\\';
      j += c;
    } else if (b < 0x20 || b == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      j += escaped;
    } else {
      j += c;
    }
  }
  return j + '"';
}

}  // namespace duz
