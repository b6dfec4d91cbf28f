// Shift-JIS (code page 932) texts: fixed-capacity byte fields and conversion to and from UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstddef>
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

// Whether bytes read from outside are a Shift-JIS text the system can take: every byte part of a
// character the code page maps, and no control character (C0, DEL, C1).
// With allow_line_ends, CR and LF are taken (a whole file checked at once).
enum class SjisCheck { ok, not_sjis, control };
SjisCheck check_sjis(std::string_view bytes, bool allow_line_ends = false);

// Whether bytes are well-formed UTF-8 holding at least one character beyond ASCII: a text in the
// wrong encoding, most likely.
bool looks_like_utf8(std::string_view bytes);

// Characters of an outside value (an option's argument, a field of a file) a message shows at most.
inline constexpr std::size_t kShownChars = 40;
// Characters of a file's name a message shows at most: every name the system can open (Linux's
// PATH_MAX, 4 096 bytes with the closing NUL) is shown whole, for the message to say which file it
// means; a longer one names no file and is cut.
inline constexpr std::size_t kShownPathChars = 4096 - 1;

// A UTF-8 text made safe to show on a terminal or in a message: control characters (and bytes
// that are not UTF-8) written as \xNN, cut to max_chars characters, "…" marking the cut. Without
// max_chars the text is taken for a file's name.
std::string shown(std::string_view utf8_text, std::size_t max_chars = kShownPathChars);

// Bytes of text s, cut to n bytes (the field rule, for intermediate texts).
inline std::string_view cut_view(std::string_view s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }
inline std::string cut(std::string_view s, std::size_t n) { return std::string(cut_view(s, n)); }

// n in kanji numerals (Shift-JIS): "〇", "十一", "百二十", "二百", "千五", "一万二千"; no 一 before
// 十, 百 and 千, a leading "-" for a negative n.
std::string kanji_numeral(int64_t n);

// A text put together from pieces without touching the heap. Pieces beyond the buffer are
// dropped; every text the system builds (at most a 90-byte field with a few words around it) fits.
class TextBuilder {
 public:
  static constexpr std::size_t kCapacity = 256;

  TextBuilder& operator<<(std::string_view s) {
    const std::size_t n = s.size() < kCapacity - len_ ? s.size() : kCapacity - len_;
    if (n == 0) return *this;  // an empty view may hold no pointer at all
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
    return *this;
  }
  // The decimal text of v.
  TextBuilder& operator<<(int64_t v) {
    char tmp[24];
    std::size_t n = 0;
    const bool negative = v < 0;
    uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) tmp[n++] = '-';
    while (n > 0 && len_ < kCapacity) buf_[len_++] = tmp[--n];
    return *this;
  }
  TextBuilder& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }

  std::string_view view() const { return {buf_, len_}; }
  void clear() { len_ = 0; }

 private:
  char buf_[kCapacity];
  std::size_t len_ = 0;
};

}  // namespace duz
