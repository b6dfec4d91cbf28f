// The records' Shift-JIS texts to UTF-8, one way for every file of the sample, fast for many
// short texts.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"

namespace duz {

namespace detail {
// The slots of Utf8TextWriter's tables: a single byte's, and a lead and trail byte's.
struct Utf8Tables {
  std::array<std::atomic<std::uint32_t>, 256> singles{};
  std::array<std::atomic<std::uint32_t>, 65536> pairs{};
};
inline constinit Utf8Tables utf8_tables{};
}  // namespace detail

// Shift-JIS texts of the records to UTF-8, character by character from tables filled on first
// use. A text with anything but whole characters (a double-byte character cut in half, an
// unmapped byte) is converted as a whole by the platform's converter, which decides how such bytes
// read; the tables agree with it on every whole character.
//
// The tables are the process's, shared by every writer on every thread: a writer costs nothing to
// make, and a character is converted once for the whole run, not once for each file (a
// many-temple run writes four files a temple). A slot is filled by whichever thread first needs
// it; two threads filling it at once store the same value.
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
      Entry e = single(b);
      std::size_t used = 1;
      if (e.len == kInvalid) {
        if (i + 1 < s.size()) {
          e = pair(b, static_cast<unsigned char>(s[i + 1]));
          used = 2;
        }
        if (e.len == kInvalid) {
          const std::string whole = utf8(s);
          return std::copy(whole.begin(), whole.end(), start);
        }
      }
      // Three bytes copied whatever the length: each byte read has room for three.
      std::memcpy(p, e.bytes, 3);
      p += e.len;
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

  static_assert(sizeof(Entry) == sizeof(std::uint32_t));
  // An entry in a slot of the tables; 0 (len kUnknown) until the slot is filled.
  static Entry entry_at(std::atomic<std::uint32_t>& slot, std::string_view sjis) {
    std::uint32_t v = slot.load(std::memory_order_relaxed);
    if (v == 0) {
      v = std::bit_cast<std::uint32_t>(entry_of(sjis));
      slot.store(v, std::memory_order_relaxed);
    }
    return std::bit_cast<Entry>(v);
  }

  static Entry single(unsigned char b) {
    const char c = static_cast<char>(b);
    return entry_at(detail::utf8_tables.singles[b], std::string_view(&c, 1));
  }

  static Entry pair(unsigned char lead, unsigned char trail) {
    const char c[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return entry_at(detail::utf8_tables.pairs[static_cast<std::size_t>(lead) << 8 | trail], std::string_view(c, 2));
  }
};

}  // namespace duz
