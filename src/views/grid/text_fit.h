// Widths measured with the font that draws the text. The designs' pixel widths were made for
// another face: a column or label is as wide as its design or as the widest text it can be given
// needs, whichever is larger.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace duz::views {

// The room a grid cell needs beside its text: the grid writes it 2 px from the cell's left edge,
// and 4 px more keep the last glyph clear of the grid line.
inline constexpr int kCellTextMargin = 6;

// The one of texts that is widest in fm (the first of equals).
inline QString widest_text(const QFontMetrics& fm, const QStringList& texts) {
  QString widest;
  int most = -1;
  for (const QString& t : texts) {
    const int w = fm.horizontalAdvance(t);
    if (w > most) {
      most = w;
      widest = t;
    }
  }
  return widest;
}

// n copies of the font's widest decimal digit.
inline QString widest_digits(const QFontMetrics& fm, qsizetype n) {
  QStringList digits;
  for (char16_t d = u'0'; d <= u'9'; ++d) digits << QString(QChar(d));
  return widest_text(fm, digits).repeated(n);
}

// The widest text of a Shift-JIS field of 2n bytes: n double-byte characters.
inline QString widest_full_width(const QFontMetrics& fm, qsizetype n) {
  return widest_text(fm, {QStringLiteral("漢"), QStringLiteral("Ｍ"), QStringLiteral("〓")}).repeated(n);
}

// A column's width: the designed one, or what the widest text needs in a cell.
inline int fitted_width(const QFontMetrics& fm, const QString& widest, int designed) {
  return std::max(designed, fm.horizontalAdvance(widest) + kCellTextMargin);
}

}  // namespace duz::views
