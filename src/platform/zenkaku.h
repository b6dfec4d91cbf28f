// Full-width conversion of Shift-JIS texts (code page 932).
#pragma once

#include <string>
#include <string_view>

namespace duz {

// Every single-byte character (ASCII letters, digits, punctuation, space, half-width katakana) in
// its double-byte full-width form; double-byte characters are kept as they are. The mapping is
// ICU's Halfwidth-Fullwidth transliterator, so half-width katakana with a voicing mark become the
// voiced full-width character. The text ends at its first NUL byte; a lead byte cut from its
// trail byte at the end is kept.
std::string zenkaku(std::string_view sjis);

// zenkaku(sjis) appended to out.
void append_zenkaku(std::string& out, std::string_view sjis);

}  // namespace duz
