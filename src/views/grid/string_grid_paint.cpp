// Drawing of the grid's cells: the default face of a cell and of a heading, and the hook after it.
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include "views/grid/string_grid.h"
#include "views/grid/string_grid_parts.h"

namespace duz::views {

void StringGrid::setDefaultDrawing(bool on) {
  defaultDrawing_ = on;
  viewport()->update();
}

void StringGrid::setDrawCellHook(DrawCellHook hook) {
  drawHook_ = std::move(hook);
  viewport()->update();
  hHeader_->viewport()->update();
  vHeader_->viewport()->update();
  corner_->update();
}

void StringGrid::paintFixedCell(QPainter& p, const QRect& section, int col, int row) const {
  // The heading's raised face covers the whole section, grid line included, as the toolkit drew
  // it; the text and the hook get the cell without that line, like every other cell.
  QStyleOptionHeader opt;
  opt.initFrom(this);
  opt.rect = section;
  opt.state = QStyle::State_Enabled | QStyle::State_Raised;
  opt.orientation = Qt::Horizontal;
  style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
  CellState s;
  s.fixed = true;
  s.background = palette().color(QPalette::Button);
  s.foreground = palette().color(QPalette::ButtonText);
  paintCell(p, section.adjusted(0, 0, -gridLine_, -gridLine_), col, row, s);
}

void StringGrid::paintCell(QPainter& p, const QRect& rect, int col, int row, CellState state) const {
  p.save();
  p.setClipRect(rect);
  if (!state.fixed && defaultDrawing_) p.fillRect(rect, state.background);
  if (defaultDrawing_ || state.fixed) {
    p.setFont(font());
    p.setPen(state.foreground);
    // The toolkit's grid writes a cell's text at 2 pixels from its top-left corner, unclipped by
    // anything but the cell.
    p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cell(col, row));
    if (state.focused && !state.fixed) {
      QStyleOptionFocusRect fr;
      fr.initFrom(this);
      fr.rect = rect;
      fr.backgroundColor = state.background;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
  }
  if (drawHook_) {
    p.setFont(font());
    p.setBrush(state.background);
    p.setPen(state.foreground);
    drawHook_(p, rect, col, row, state);
  }
  p.restore();
}

}  // namespace duz::views
