// The records' Shift-JIS texts to UTF-8, one way for every file of the sample, fast for many
// short texts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"

namespace duz {

// Shift-JIS texts of the records to UTF-8, character by character from tables filled on first
// use. A text with anything but whole characters (a double-byte character cut in half, an
// unmapped byte) is converted as a whole by the platform's converter, which decides how such bytes
// read; the tables agree with it on every whole character.
class Utf8TextWriter {
 public:
  // The most bytes a text of n Shift-JIS bytes takes in UTF-8: a single byte (a half-width kana)
  // or a byte that does not convert (U+FFFD) takes three.
  static constexpr std::size_t most_bytes(std::size_t n) { return 3 * n; }

  // Writes s in UTF-8 at p, which has room for most_bytes(s.size()); returns the end.
  char* put(char* p, std::string_view s) {
    char* const start = p;
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      const Entry* e = &single(b);
      std::size_t used = 1;
      if (e->len == kInvalid) {
        if (i + 1 < s.size()) {
          e = &pair(b, static_cast<unsigned char>(s[i + 1]));
          used = 2;
        }
        if (e->len == kInvalid) {
          const std::string whole = utf8(s);
          return std::copy(whole.begin(), whole.end(), start);
        }
      }
      // Three bytes copied whatever the length: each byte read has room for three.
      std::memcpy(p, e->bytes, 3);
      p += e->len;
      i += used;
    }
    return p;
  }

  void append(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    out.resize(start + most_bytes(s.size()));
    out.resize(static_cast<std::size_t>(put(out.data() + start, s) - out.data()));
  }

 private:
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kInvalid = 0xFF;

  // One character's UTF-8 bytes (at most 3); len kInvalid when the bytes are not exactly one
  // character.
  struct Entry {
    std::uint8_t len = kUnknown;
    char bytes[3] = {};
  };

  static Entry entry_of(std::string_view sjis) {
    const std::string u = utf8(sjis);
    Entry e;
    e.len = kInvalid;
    if (u.empty() || u.size() > 3 || u == "\xEF\xBF\xBD") return e;
    const auto lead = static_cast<unsigned char>(u[0]);
    const std::size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    if (expected != u.size()) return e;
    e.len = static_cast<std::uint8_t>(u.size());
    u.copy(e.bytes, u.size());
    return e;
  }

  const Entry& single(unsigned char b) {
    Entry& e = singles_[b];
    if (e.len == kUnknown) {
      const char c = static_cast<char>(b);
      e = entry_of(std::string_view(&c, 1));
    }
    return e;
  }

  const Entry& pair(unsigned char lead, unsigned char trail) {
    Entry& e = pairs_[static_cast<std::size_t>(lead) << 8 | trail];
    if (e.len == kUnknown) {
      const char c[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      e = entry_of(std::string_view(c, 2));
    }
    return e;
  }

  std::array<Entry, 256> singles_{};
  std::vector<Entry> pairs_ = std::vector<Entry>(65536);
};

}  // namespace duz
