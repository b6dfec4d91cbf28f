// The dictionary line reader on any bytes: splitting into lines, the line check, the field
// reader and the integer reader, with the properties the loader relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/intconv.h"
#include "platform/sjis.h"
#include "population/dictionaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = duz::split_lines(bytes);
  std::size_t total = 0;
  for (const std::string& line : lines) {
    // A line never holds a line end, and the lines with their ends make up the input.
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    total += line.size();
    const duz::SjisCheck check = duz::check_sjis(line);
    if (check == duz::SjisCheck::ok) {
      // A text the check takes converts without a replacement character.
      if (duz::utf8(line).find("\xEF\xBF\xBD") != std::string::npos) std::abort();
    }
    const std::string s = line + ",";
    for (int n = 1; n <= 4; ++n) {
      std::string field = "unchanged";
      duz::toridasi(s, n, field);
      if (field != "unchanged" && (field.size() > line.size() || field.find(',') != std::string::npos)) std::abort();
      (void)duz::parse_int(field);
    }
    const std::string shown = duz::shown(duz::utf8(line), 24);
    for (char c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  if (total > size) std::abort();
  return 0;
}
