// The grid's headers, corner and cell delegate: the pieces of StringGrid that draw, shared by
// the grid's source files.
#pragma once

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWidget>

#include "views/grid/string_grid.h"

namespace duz::views {

class StringGrid::Header final : public QHeaderView {
 public:
  Header(Qt::Orientation o, StringGrid* grid) : QHeaderView(o, grid), grid_(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setSectionResizeMode(QHeaderView::Fixed);
  }

  // The fixed row's height (the fixed column's width), grid line included.
  QSize sizeHint() const override {
    if (orientation() == Qt::Horizontal) return {length(), grid_->rowHeight(0) + grid_->gridLine_};
    return {grid_->colWidth(0) + grid_->gridLine_, length()};
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    const bool h = orientation() == Qt::Horizontal;
    const int col = h ? logical + grid_->fixedCols_ : 0;
    const int row = h ? 0 : logical + grid_->fixedRows_;
    grid_->paintFixedCell(*p, rect, col, row);
  }

 private:
  StringGrid* grid_;
};

class StringGrid::Corner final : public QWidget {
 public:
  explicit Corner(StringGrid* grid) : QWidget(grid), grid_(grid) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    grid_->paintFixedCell(p, rect(), 0, 0);
  }

 private:
  StringGrid* grid_;
};

class StringGrid::Delegate final : public QStyledItemDelegate {
 public:
  explicit Delegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CellState s;
    s.selected = option.state.testFlag(QStyle::State_Selected);
    s.focused = option.state.testFlag(QStyle::State_HasFocus) && grid_->hasFocus();
    const QPalette& pal = grid_->palette();
    s.background = s.selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    s.foreground = s.selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    // The rectangle leaves out the grid line that the view draws after the cells.
    grid_->paintCell(*p, option.rect, index.column() + grid_->fixedCols_, index.row() + grid_->fixedRows_, s);
  }

 private:
  StringGrid* grid_;
};

}  // namespace duz::views
