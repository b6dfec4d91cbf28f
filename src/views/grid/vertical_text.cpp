#include "views/grid/vertical_text.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace duz::views {
namespace {

using Placement = VerticalForm::Placement;

bool is_small_kana(char32_t c) {
  static constexpr char32_t kSmall[] = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ";
  return std::find(std::begin(kSmall), std::end(kSmall) - 1, c) != std::end(kSmall) - 1;
}

int pixel_size(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

int cell_length(char32_t c, int h) { return c == U' ' ? h / 2 : h; }

int natural_length(std::u32string_view text, int h) {
  int length = 0;
  for (const char32_t c : text) length += cell_length(c, h);
  return length;
}

// The size of the smallest characters a line of font f of `pixels` pixels is shrunk to.
int smallest_pixels(int pixels) { return std::max(1, std::min(pixels, kMinVerticalPixels)); }

// The pixel size a text of the given natural length is set in when `room` pixels stand below its
// reference point, in font f of `pixels` pixels; 0 when it stays as it is, and `broken` when even
// the smallest characters do not fit in one line.
struct Shrink {
  int pixels = 0;
  bool broken = false;
};

Shrink shrink(int pixels, int natural, int room) {
  if (natural <= room || room <= 0) return {};
  const int shrunk = static_cast<int>(std::floor(pixels * static_cast<double>(room) / natural));
  return {std::max(shrunk, smallest_pixels(pixels)), shrunk < std::min(pixels, kMinVerticalPixels)};
}

// Where the lines begin when characters h pixels high are broken at `room`: a new line wherever
// the next character would pass the bottom. A space that would begin a line is left out with the
// break.
std::vector<std::size_t> break_lines(std::u32string_view text, int room, int h) {
  std::vector<std::size_t> starts{0};
  int y = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int length = cell_length(text[k], h);
    if (y > 0 && y + length > room) {
      starts.push_back(text[k] == U' ' ? k + 1 : k);
      y = text[k] == U' ' ? 0 : length;
    } else {
      y += length;
    }
  }
  return starts;
}

// Text set in one font size and broken into lines: the size, and where each line begins.
struct Layout {
  QFont font;
  std::vector<std::size_t> starts;
};

Layout layout(const QFont& f, const std::u32string_view text, int room) {
  Layout l{f, {0}};
  const Shrink s = shrink(pixel_size(f), natural_length(text, QFontMetrics(f).height()), room);
  if (s.pixels == 0) return l;
  l.font.setPixelSize(s.pixels);
  if (s.broken) l.starts = break_lines(text, room, QFontMetrics(l.font).height());
  return l;
}

}  // namespace

VerticalForm vertical_form(char32_t c) {
  switch (c) {
    case U'_': case U'＿': return {U'︳', Placement::bar};
    case U'「': return {U'﹁', Placement::turned};
    case U'」': return {U'﹂', Placement::turned};
    case U'『': return {U'﹃', Placement::turned};
    case U'』': return {U'﹄', Placement::turned};
    case U'（': case U'(': return {U'︵', Placement::turned};
    case U'）': case U')': return {U'︶', Placement::turned};
    case U'［': case U'[': return {U'﹇', Placement::turned};
    case U'］': case U']': return {U'﹈', Placement::turned};
    case U'｛': return {U'︷', Placement::turned};
    case U'｝': return {U'︸', Placement::turned};
    case U'【': return {U'︻', Placement::turned};
    case U'】': return {U'︼', Placement::turned};
    case U'〔': return {U'︹', Placement::turned};
    case U'〕': return {U'︺', Placement::turned};
    case U'〈': return {U'︿', Placement::turned};
    case U'〉': return {U'﹀', Placement::turned};
    case U'《': return {U'︽', Placement::turned};
    case U'》': return {U'︾', Placement::turned};
    case U'…': return {U'︙', Placement::turned};
    case U'‥': return {U'︰', Placement::turned};
    case U'—': case U'―': return {U'︱', Placement::turned};
    case U'ー': case U'‐': case U'－': case U'-': case U'～': case U'〜': case U'=': case U'＝':
    case U'<': case U'>': case U'＜': case U'＞':
      return {c, Placement::turned};
    // In the lower left of a horizontal cell, in the upper right of a vertical one.
    case U'、': return {U'︑', Placement::upper_right, 0.55, -0.55};
    case U'。': return {U'︒', Placement::upper_right, 0.55, -0.55};
    case U'，': return {U'︐', Placement::upper_right, 0.55, -0.55};
    case U'．': return {c, Placement::upper_right, 0.55, -0.55};
    default:
      break;
  }
  if (is_small_kana(c)) return {c, Placement::upper_right, 0.12, -0.3};
  return {c, Placement::upright};
}

QPoint vertical_reference(const QFontMetrics& fm, const QRect& cell) {
  // The cell's right edge as the toolkit counted it: one past the last pixel.
  const int right = cell.left() + cell.width();
  return {cell.left() + fm.horizontalAdvance(QStringLiteral("W")) + (right - cell.left()) / 2, cell.top() + 5};
}

int vertical_length(const QFont& f, const QString& text) {
  return natural_length(text.toStdU32String(), QFontMetrics(f).height());
}

VerticalWidths::VerticalWidths(const QFont& f, int room)
    : room_(room), pixels_(pixel_size(f)), height_(QFontMetrics(f).height()) {
  QFont smallest = f;
  smallest.setPixelSize(smallest_pixels(pixels_));
  smallestHeight_ = QFontMetrics(smallest).height();
}

int VerticalWidths::width(std::u32string_view text) const {
  if (!shrink(pixels_, natural_length(text, height_), room_).broken) return height_;
  const std::size_t lines = break_lines(text, room_, smallestHeight_).size();
  return lines == 1 ? height_ : static_cast<int>(lines) * smallestHeight_;
}

bool VerticalWidths::singleColumn(std::size_t characters) const {
  // The longer a text, the smaller its characters: a text of these many characters, none a
  // space, is shrunk the most.
  const auto longest = static_cast<int>(std::min<std::size_t>(characters, 1 << 20)) * height_;
  return !shrink(pixels_, longest, room_).broken;
}

int vertical_width(const QFont& f, const QString& text, int room) {
  return VerticalWidths(f, room).width(text.toStdU32String());
}

void draw_vertical_text(QPainter& p, const QFont& f, QPoint ref, int bottom, const QString& text) {
  if (text.isEmpty()) return;
  const std::u32string s = text.toStdU32String();
  const Layout l = layout(f, s, bottom - ref.y());
  const QFontMetricsF fm(l.font);
  const double h = fm.height();
  const double ascent = fm.ascent();
  const double descent = fm.descent();
  const double em = pixel_size(l.font);
  // The one line's middle: the reference point is its right edge, one character cell of f wide.
  // Several lines stand, one pitch apart, centred on it.
  const double lines = static_cast<double>(l.starts.size());
  double middle = ref.x() - QFontMetrics(f).height() / 2.0 + (lines - 1) * std::floor(h) / 2;
  p.setFont(l.font);
  for (std::size_t line = 0; line < l.starts.size(); ++line, middle -= std::floor(h)) {
    const std::size_t end = line + 1 < l.starts.size() ? l.starts[line + 1] : s.size();
    double y = ref.y();
    for (std::size_t k = l.starts[line]; k < end; ++k) {
      const char32_t c = s[k];
      if (c == U' ') {
        y += std::floor(h / 2);
        continue;
      }
      VerticalForm v = vertical_form(c);
      char32_t shown = c;
      if (v.form != c && fm.inFontUcs4(v.form)) {
        shown = v.form;
        v = {v.form, Placement::upright};
      }
      const QString glyph = QString::fromUcs4(&shown, 1);
      const double advance = fm.horizontalAdvance(glyph);
      switch (v.placement) {
        case Placement::turned:
          p.save();
          p.translate(middle, y + h / 2);
          p.rotate(90);
          p.drawText(QPointF(-advance / 2, (ascent - descent) / 2), glyph);
          p.restore();
          break;
        case Placement::bar: {
          p.save();
          QPen pen = p.pen();
          pen.setWidthF(std::max(1.0, std::round(em / 20)));
          pen.setCapStyle(Qt::FlatCap);
          p.setPen(pen);
          p.drawLine(QPointF(middle, y + 0.1 * h), QPointF(middle, y + 0.9 * h));
          p.restore();
          break;
        }
        case Placement::upright:
        case Placement::upper_right:
          p.drawText(QPointF(middle - advance / 2 + v.dx * em, y + ascent + v.dy * em), glyph);
          break;
      }
      y += h;
    }
  }
}

}  // namespace duz::views
