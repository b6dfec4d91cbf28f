// Shift-JIS (code page 932) texts: fixed-capacity byte fields and conversion to and from UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace duz {

// A length-prefixed text of at most N bytes. Storing a longer text keeps its first N bytes,
// even when the cut falls between the two bytes of a double-byte character.
template <std::size_t N>
struct SjisText {
  static_assert(N > 0 && N < 256);
  static constexpr std::size_t capacity = N;

  std::uint8_t len = 0;
  char bytes[N] = {};

  SjisText() = default;
  SjisText(std::string_view s) { assign(s); }  // NOLINT: texts convert implicitly, as fields do

  void assign(std::string_view s) {
    len = static_cast<std::uint8_t>(std::min(s.size(), N));
    if (len != 0) std::memcpy(bytes, s.data(), len);
  }
  SjisText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void clear() { len = 0; }

  std::string_view view() const { return {bytes, len}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  bool empty() const { return len == 0; }
  std::size_t size() const { return len; }

  friend bool operator==(const SjisText& a, const SjisText& b) { return a.view() == b.view(); }
  friend bool operator==(const SjisText& a, std::string_view b) { return a.view() == b; }
};

// UTF-8 to code page 932. A character without a mapping becomes the converter's substitute.
std::string sj(std::string_view utf8);

// Code page 932 to UTF-8. Bytes that do not form a character (a double-byte character cut in
// half, for example) become U+FFFD.
std::string utf8(std::string_view sjis);

// Bytes of text s, cut to n bytes (the field rule, for intermediate texts).
inline std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

}  // namespace duz
