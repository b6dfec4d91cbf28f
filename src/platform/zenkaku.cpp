#include "platform/zenkaku.h"

#include <unicode/utrans.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

#include "platform/sjis.h"

namespace duz {
namespace {

struct TransliteratorCloser {
  void operator()(UTransliterator* t) const { utrans_close(t); }
};
using Transliterator = std::unique_ptr<UTransliterator, TransliteratorCloser>;

Transliterator open_fullwidth() {
  UErrorCode status = U_ZERO_ERROR;
  static const UChar id[] = u"Halfwidth-Fullwidth";
  Transliterator t(utrans_openU(id, -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status));
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no Halfwidth-Fullwidth transliterator");
  return t;
}

// Lead bytes of the double-byte characters of code page 932.
bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A run of single-byte characters through the transliterator.
std::string widen(std::string_view run) {
  thread_local Transliterator t = open_fullwidth();
  const std::string u8 = utf8(run);
  UErrorCode status = U_ZERO_ERROR;
  int32_t ulen = 0;
  // Full-width forms never take more UTF-16 units than their half-width sources.
  std::u16string u(u8.size() * 2 + 8, u'\0');
  u_strFromUTF8(u.data(), static_cast<int32_t>(u.size()), &ulen, u8.data(), static_cast<int32_t>(u8.size()), &status);
  int32_t limit = ulen;
  utrans_transUChars(t.get(), reinterpret_cast<UChar*>(u.data()), &ulen, static_cast<int32_t>(u.size()), 0, &limit,
                     &status);
  if (U_FAILURE(status)) throw std::runtime_error("full-width conversion failed");
  std::string out(static_cast<std::size_t>(ulen) * 3 + 1, '\0');
  int32_t m = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &m, u.data(), ulen, &status);
  if (U_FAILURE(status)) throw std::runtime_error("full-width conversion failed");
  out.resize(static_cast<std::size_t>(m));
  return sj(out);
}

}  // namespace

void append_zenkaku(std::string& out, std::string_view s) {
  s = s.substr(0, s.find('\0'));
  std::size_t i = 0;
  while (i < s.size()) {
    // Double-byte characters are copied as they stand, a run at a time.
    const std::size_t start = i;
    while (i < s.size() && is_lead(static_cast<unsigned char>(s[i]))) i += 2;
    if (i > s.size()) i = s.size();  // a lead byte cut from its trail byte at the end is kept
    out.append(s.substr(start, i - start));
    if (i == s.size()) break;
    // Single-byte characters are widened a run at a time, so that a half-width katakana and its
    // voicing mark meet in the transliterator.
    const std::size_t single = i;
    while (i < s.size() && !is_lead(static_cast<unsigned char>(s[i]))) ++i;
    out += widen(s.substr(single, i - single));
  }
}

std::string zenkaku(std::string_view s) {
  std::string out;
  append_zenkaku(out, s);
  return out;
}

}  // namespace duz
