#include "views/grid/vertical_text.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace duz::views {
namespace {

// Characters whose horizontal glyph runs across the line: written vertically they are turned a
// quarter clockwise so that they run along it.
bool runs_along(char32_t c) {
  switch (c) {
    case U'ー': case U'―': case U'—': case U'‐': case U'－': case U'-': case U'～': case U'〜':
    case U'…': case U'‥': case U'=': case U'＝': case U'(': case U')': case U'（': case U'）':
    case U'[': case U']': case U'［': case U'］': case U'「': case U'」': case U'『': case U'』':
    case U'【': case U'】': case U'〔': case U'〕': case U'｛': case U'｝': case U'〈': case U'〉':
    case U'《': case U'》': case U'<': case U'>': case U'＜': case U'＞':
      return true;
    default:
      return false;
  }
}

// The comma and the full stop: in the lower left of a horizontal cell, in the upper right of a
// vertical one.
bool is_stop(char32_t c) { return c == U'、' || c == U'。' || c == U'，' || c == U'．'; }

bool is_small_kana(char32_t c) {
  static constexpr char32_t kSmall[] = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ";
  return std::find(std::begin(kSmall), std::end(kSmall) - 1, c) != std::end(kSmall) - 1;
}

int pixel_size(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

}  // namespace

QPoint vertical_reference(const QFontMetrics& fm, const QRect& cell) {
  // The cell's right edge as the toolkit counted it: one past the last pixel.
  const int right = cell.left() + cell.width();
  return {cell.left() + fm.horizontalAdvance(QStringLiteral("W")) + (right - cell.left()) / 2, cell.top() + 5};
}

int vertical_length(const QFont& f, const QString& text) {
  const int h = QFontMetrics(f).height();
  int length = 0;
  for (const char32_t c : text.toUcs4()) length += c == U' ' ? h / 2 : h;
  return length;
}

void draw_vertical_text(QPainter& p, const QFont& f, QPoint ref, int bottom, const QString& text) {
  if (text.isEmpty()) return;
  const QFontMetrics full(f);
  // The line's middle: the reference point is its right edge, one character cell wide.
  const double middle = ref.x() - full.height() / 2.0;
  QFont g = f;
  const int natural = vertical_length(f, text);
  const int room = bottom - ref.y();
  if (natural > room && room > 0) {
    const double scale = std::max(0.5, static_cast<double>(room) / natural);
    g.setPixelSize(std::max(1, static_cast<int>(std::floor(pixel_size(f) * scale))));
  }
  const QFontMetricsF fm(g);
  const double h = fm.height();
  const double ascent = fm.ascent();
  const double descent = fm.descent();
  const double em = pixel_size(g);
  p.setFont(g);
  double y = ref.y();
  for (const char32_t c : text.toUcs4()) {
    if (c == U' ') {
      y += std::floor(h / 2);
      continue;
    }
    const QString s = QString::fromUcs4(&c, 1);
    const double advance = fm.horizontalAdvance(s);
    if (runs_along(c)) {
      p.save();
      p.translate(middle, y + h / 2);
      p.rotate(90);
      p.drawText(QPointF(-advance / 2, (ascent - descent) / 2), s);
      p.restore();
    } else {
      double dx = 0, dy = 0;
      if (is_stop(c)) {
        dx = 0.55 * em;
        dy = -0.55 * em;
      } else if (is_small_kana(c)) {
        dx = 0.1 * em;
        dy = -0.1 * em;
      }
      p.drawText(QPointF(middle - advance / 2 + dx, y + ascent + dy), s);
    }
    y += h;
  }
}

}  // namespace duz::views
