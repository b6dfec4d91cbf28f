// Vertical writing for the chart and register grids: each character upright, one under the
// other, top to bottom, in one line per cell. The windows place a line by the reference point a
// text turned 90° clockwise would have: the top right corner of the line, its character cells
// hanging to the left of it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

namespace duz::views {

// The reference point of a cell's line: x = left + the width of "W" in the font + half the cell's
// width (halved towards zero), y = top + 5. Drawn from there, the line stands centred in the cell.
QPoint vertical_reference(const QFontMetrics& fm, const QRect& cell);

// How far down a line reaches in font f: one character cell per character, half of one for a
// space.
int vertical_length(const QFont& f, const QString& text);

// Draws text as one vertical line from the reference point ref with the painter's pen. A line that
// would pass `bottom` is drawn in smaller characters so that it ends there, down to half the size;
// what is longer still is cut where the painter's clip ends. Long vowel marks, dashes and brackets
// are turned to run along the line; small kana and the comma and full stop sit in the upper right
// of their cells, as in vertical typesetting.
void draw_vertical_text(QPainter& p, const QFont& f, QPoint ref, int bottom, const QString& text);

}  // namespace duz::views
