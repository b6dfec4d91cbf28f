/*
 * Converts text between UTF-8 and code page 932 through ICU, with UTF-16 as the step between, and
 * examines or escapes text that comes from outside. Each thread keeps two converters, opened on
 * first use and reset before a conversion: a lenient one shared by sj() and utf8(), and a strict
 * one for check_sjis(). looks_like_utf8() and shown() walk UTF-8 directly and need no converter.
 * kanji_numeral() joins pieces that sj() converted once and that stay in static storage.
 */
#include "platform/sjis.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace duz {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Bytes that form no character become U+FFFD (the converter's own substitute would be U+001A).
void replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* err) {
  // ICU also calls this when a converter is reset, closed or cloned. Those reasons come after
  // UCNV_IRREGULAR and stand for no input bytes, so nothing may be written for them.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar fffd = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

Converter open_cp932() {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open("windows-31j", &status));
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no windows-31j converter");
  ucnv_setToUCallBack(c.get(), replacement_character, nullptr, nullptr, nullptr, &status);
  return c;
}

// One converter per thread: ICU converters keep state and are not shareable.
UConverter* cp932() {
  // If opening throws, the variable stays uninitialised and the thread's next call tries again.
  thread_local Converter c = open_cp932();
  return c.get();
}

// A converter that stops at the first byte sequence it cannot map, for checking outside texts.
UConverter* cp932_strict() {
  thread_local Converter c = [] {
    UErrorCode status = U_ZERO_ERROR;
    Converter s(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no windows-31j converter");
    ucnv_setToUCallBack(s.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return s;
  }();
  return c.get();
}

bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

SjisCheck check_sjis(std::string_view bytes, bool allow_line_ends) {
  if (bytes.empty()) return SjisCheck::ok;
  UConverter* c = cp932_strict();
  ucnv_reset(c);
  // A character takes at least one byte and becomes one UTF-16 unit, so the byte count is enough;
  // the extra unit is for the closing NUL.
  std::u16string u(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c, u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  // The input counts as complete, so a lead byte left alone at the end fails here too.
  if (U_FAILURE(status)) return SjisCheck::not_sjis;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t ch = u[static_cast<std::size_t>(i)];
    // Tested on decoded characters, because bytes 0x80 to 0x9F also occur inside double-byte ones:
    // 0x82 0xA0 is one hiragana letter, not a C1 control.
    if (is_control(ch) && !(allow_line_ends && (ch == u'\r' || ch == u'\n'))) return SjisCheck::control;
  }
  return SjisCheck::ok;
}

// Pure ASCII gives false, since it reads the same in both encodings, and so does an empty text.
// One ill-formed sequence settles the answer at once.
bool looks_like_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  bool beyond_ascii = false;
  for (int32_t i = 0; i < length;) {
    UChar32 ch;
    U8_NEXT(s, i, length, ch);
    if (ch < 0) return false;
    beyond_ascii |= ch >= 0x80;
  }
  return beyond_ascii;
}

std::string shown(std::string_view text, std::size_t max_chars) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::string out;
  std::size_t chars = 0;
  for (int32_t i = 0; i < length;) {
    // Tested only while input remains, so a text of exactly max_chars characters comes back
    // without the mark.
    if (chars == max_chars) return out + "…";
    const int32_t start = i;
    UChar32 ch;
    U8_NEXT(s, i, length, ch);
    if (ch < 0 || is_control(ch)) {
      static const char hex[] = "0123456789ABCDEF";
      // U8_NEXT has moved i past the whole sequence, so each of its bytes is escaped: U+0085 (C2
      // 85) becomes \xC2\x85 and still counts as one character.
      for (int32_t k = start; k < i; ++k) {
        out += "\\x";
        out += hex[s[k] >> 4];
        out += hex[s[k] & 15];
      }
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    ++chars;
  }
  return out;
}

std::string sj(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t ulen = 0;
  std::u16string u(text.size() + 1, u'\0');
  u_strFromUTF8WithSub(u.data(), static_cast<int32_t>(u.size()), &ulen, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("invalid UTF-8 text");
  UConverter* c = cp932();
  ucnv_reset(c);
  // Code page 932 uses at most two bytes for a UTF-16 unit; the extra byte is for the closing NUL.
  std::string out(static_cast<std::size_t>(ulen) * 2 + 1, '\0');
  int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), u.data(), ulen, &status);
  if (U_FAILURE(status)) throw std::runtime_error("UTF-8 to code page 932 conversion failed");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

namespace {

// 1 … 9999.
std::string below_ten_thousand(int64_t n) {
  static const std::string digits[10] = {sj("〇"), sj("一"), sj("二"), sj("三"), sj("四"),
                                         sj("五"), sj("六"), sj("七"), sj("八"), sj("九")};
  static const std::string units[3] = {sj("千"), sj("百"), sj("十")};
  std::string s;
  int64_t scale = 1000;
  for (const std::string& unit : units) {
    const int64_t d = n / scale % 10;
    // A digit of 1 is left unwritten before a unit; only the ones place below writes 一.
    if (d > 1) s += digits[d];
    if (d > 0) s += unit;
    scale /= 10;
  }
  if (n % 10 != 0) s += digits[n % 10];
  return s;
}

}  // namespace

std::string kanji_numeral(int64_t n) {
  static const std::string zero = sj("〇"), ten_thousand = sj("万");
  if (n < 0) return std::string("-").append(kanji_numeral(-n));
  if (n == 0) return zero;
  if (n < 10000) return below_ten_thousand(n);
  // The part above the last four digits is a numeral of its own: 12000 gives 一, then 万, then 二千
  // from the remainder.
  std::string s = kanji_numeral(n / 10000) + ten_thousand;
  if (n % 10000 != 0) s += below_ten_thousand(n % 10000);
  return s;
}

std::string utf8(std::string_view text) {
  if (text.empty()) return {};
  UConverter* c = cp932();
  ucnv_reset(c);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string u(text.size() + 1, u'\0');
  int32_t n = ucnv_toUChars(c, u.data(), static_cast<int32_t>(u.size()), text.data(),
                            static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("code page 932 to UTF-8 conversion failed");
  // A single UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its
  // two units.
  std::string out(static_cast<std::size_t>(n) * 3 + 1, '\0');
  int32_t m = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &m, u.data(), n, &status);
  if (U_FAILURE(status)) throw std::runtime_error("UTF-16 to UTF-8 conversion failed");
  out.resize(static_cast<std::size_t>(m));
  return out;
}

}  // namespace duz
