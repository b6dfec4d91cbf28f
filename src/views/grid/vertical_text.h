// Vertical writing for the chart and register grids: each character upright, one under the
// other, top to bottom, in lines that follow each other from right to left. The windows place a
// cell's text by the reference point a text turned 90° clockwise would have: the top right corner
// of its first line, its character cells hanging to the left of it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

#include <string_view>

namespace duz::views {

// The smallest characters a line is shrunk to when it is too long for its cell: what does not fit
// at this size goes on in a next line, to the left. A font that is smaller already stays as it is.
inline constexpr int kMinVerticalPixels = 11;

// How one character is written in a vertical line. Characters that vertical typesetting writes
// differently from horizontal text have a vertical presentation form, drawn upright when the face
// has it; when it lacks it, the horizontal character is set as `placement` says.
struct VerticalForm {
  enum class Placement {
    upright,      // as it is, centred in its cell
    turned,       // turned a quarter clockwise, to run along the line (long vowel mark, brackets)
    upper_right,  // moved by (dx, dy) em: small kana, the comma and the full stop
    bar,          // a short vertical bar down the middle of the cell (the low line)
  };
  char32_t form;
  Placement placement;
  double dx = 0, dy = 0;
};

VerticalForm vertical_form(char32_t c);

// The reference point of a cell's line: x = left + the width of "W" in the font + half the cell's
// width (halved towards zero), y = top + 5. Drawn from there, the line stands centred in the cell.
QPoint vertical_reference(const QFontMetrics& fm, const QRect& cell);

// How far down a line reaches in font f: one character cell per character, half of one for a
// space.
int vertical_length(const QFont& f, const QString& text);

// How wide text is when written from a reference point with `room` pixels below it: one
// character cell of font f for a line that fits, more when it is broken into several lines of
// the smallest characters.
int vertical_width(const QFont& f, const QString& text, int room);

// vertical_width for many texts in one font and room: the font's cell heights are measured once.
class VerticalWidths {
 public:
  VerticalWidths(const QFont& f, int room);
  int width(std::u32string_view text) const;
  // Whether every text of at most `characters` characters is one character cell wide, so that
  // its width needs no reading of it.
  bool singleColumn(std::size_t characters) const;

 private:
  int room_;
  int pixels_;
  int height_;
  int smallestHeight_ = 0;
};

// Draws text vertically from the reference point ref with the painter's pen. A line that would
// pass `bottom` is drawn in smaller characters so that it ends there, down to kMinVerticalPixels;
// what is longer still is broken into further lines to the left, the lines together centred where
// the one line would stand. Every character is set in its vertical form (vertical_form).
void draw_vertical_text(QPainter& p, const QFont& f, QPoint ref, int bottom, const QString& text);

}  // namespace duz::views
