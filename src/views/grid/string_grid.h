// A string grid in the manner of the windows' designs: ColCount × RowCount cells addressed as
// (column, row), the leading FixedRows rows and FixedCols columns drawn as fixed headings that
// stay in place while the rest scrolls, one current cell, and the events the windows handle
// (click, double click, keys, wheel, cell drawing).
//
// Layout: the view's horizontal header shows the fixed row 0, its vertical header the fixed
// column 0, the corner cell (0, 0) sits in the top-left corner; the model carries the rest. So
// at most one fixed row and one fixed column are supported, which is all any window uses.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace duz::views {

class StringGrid;

// How a cell is to be drawn, handed to the draw-cell hook.
struct CellState {
  bool fixed = false;     // a heading cell
  bool selected = false;  // inside the selection (the current cell or row)
  bool focused = false;   // the current cell of a focused grid
  QColor background;      // the brush the grid filled the cell with
  QColor foreground;      // the text colour the grid uses
};

// Texts of the cells: rows held as plain vectors of texts, grown on first write and never shrunk,
// so cells beyond the current counts keep their texts as the windows expect. A source model, when
// set, answers for every cell that holds no stored text and for every role beyond the display;
// large lists use one to produce their texts on demand instead of storing them. A text source is
// the lighter form for a grid whose counts the window sets itself: a function that answers for
// every cell that holds no stored text.
class StringGridModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  using TextSource = std::function<QString(int col, int row)>;

  explicit StringGridModel(StringGrid* grid);

  // The cell's index, its internal id a hash of the cell. Qt hashes a model index as row × 16 +
  // column + internal id, so the indexes of a large grid would crowd into a narrow run of a hash
  // table's buckets; the persistent indexes that the accessibility cache keeps of every cell it was
  // asked for live in such a table, and dropping 20 000 of them took minutes.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QString cell(int col, int row) const;
  void setCell(int col, int row, const QString& text);
  void clearCells();
  void setTextSource(TextSource source);

 private:
  friend class StringGrid;
  void notifyCell(int col, int row);

  StringGrid* grid_;
  std::vector<std::vector<QString>> rows_;
  // Cleared by Qt when the source goes away, whichever of the grid and the source is destroyed first.
  QPointer<QAbstractTableModel> source_;
  TextSource textSource_;
};

class StringGrid : public QTableView {
  Q_OBJECT
 public:
  // Paints over a cell after the grid's own drawing (or instead of it, without default drawing).
  // The painter comes with the grid's font, the cell's background as brush and its text colour
  // as pen, clipped to the cell.
  using DrawCellHook = std::function<void(QPainter& p, const QRect& rect, int col, int row, const CellState& state)>;
  // Whether the current cell may move to (col, row); a refusal keeps it where it is.
  using SelectCellFilter = std::function<bool(int col, int row)>;

  static constexpr int kDefaultColWidth = 64;
  static constexpr int kDefaultRowHeight = 24;

  explicit StringGrid(QWidget* parent = nullptr);
  ~StringGrid() override;

  // Dimensions. Fewer rows (columns) than fixed ones lower the fixed count, as the toolkit did.
  int colCount() const { return colCount_; }
  int rowCount() const { return rowCount_; }
  void setColCount(int n);
  void setRowCount(int n);
  int fixedCols() const { return fixedCols_; }
  int fixedRows() const { return fixedRows_; }
  void setFixedCols(int n);  // 0 or 1, and fewer than colCount
  void setFixedRows(int n);  // 0 or 1, and fewer than rowCount

  // Cells[col][row]: readable and writable anywhere, also beyond the counts.
  QString cell(int col, int row) const { return model_->cell(col, row); }
  void setCell(int col, int row, const QString& text) { model_->setCell(col, row, text); }
  // Empties every stored cell.
  void clearCells() { model_->clearCells(); }
  // An outside model in grid coordinates (its row 0 is the grid's row 0, the heading row when one
  // row is fixed). While it is set, the grid's counts follow the model's, cells without a stored
  // text read its display role, and data(role) of a cell answers the model's other roles. The
  // grid does not own it; null goes back to stored texts alone.
  void setSourceModel(QAbstractTableModel* source);
  QAbstractTableModel* sourceModel() const { return model_->source_; }
  // Another role of a cell, from the source model; invalid without one.
  QVariant cellData(int col, int row, int role) const;
  void setTextSource(StringGridModel::TextSource source) { model_->setTextSource(std::move(source)); }
  // Many writes in a row: the view is told once, at the matching endUpdate.
  void beginUpdate();
  void endUpdate();

  // Sizes. Setting the default width (height) gives every column (row) that size.
  int defaultColWidth() const { return defaultColWidth_; }
  void setDefaultColWidth(int w);
  int defaultRowHeight() const { return defaultRowHeight_; }
  void setDefaultRowHeight(int h);
  int colWidth(int col) const;
  void setColWidth(int col, int w);
  int rowHeight(int row) const;
  void setRowHeight(int row, int h);

  // The current cell, in grid coordinates. Moving it to another cell, by the user or by the
  // program, raises cellClick; moving it to where it already is raises nothing.
  int row() const { return row_; }
  int col() const { return col_; }
  void setRow(int r) { moveCurrent(col_, r); }
  void setCol(int c) { moveCurrent(c, row_); }
  void moveCurrent(int c, int r);

  // Whole-row selection (the current row highlighted across) or single cells.
  void setRowSelect(bool on);
  // Without default drawing the grid draws nothing of a non-fixed cell; the hook draws it all.
  void setDefaultDrawing(bool on);
  // Width of the grid lines between cells, 0 or 1; cell sizes exclude it, as in the designs.
  void setGridLineWidth(int w);
  // Whether the user may drag the headings' edges to widen or narrow the columns (off: the widths
  // are the program's alone).
  void setColSizing(bool on);
  int gridLineWidth() const { return gridLine_; }
  void setDrawCellHook(DrawCellHook hook);
  void setSelectCellFilter(SelectCellFilter filter) { selectFilter_ = std::move(filter); }

  // Drawing, for the delegate and the headers: a cell's content in its rectangle (grid line
  // excluded), and a heading cell with its raised face over its whole section.
  void paintCell(QPainter& p, const QRect& rect, int col, int row, CellState state) const;
  void paintFixedCell(QPainter& p, const QRect& section, int col, int row) const;
  // The view's model index of a non-fixed cell, invalid for a fixed one.
  QModelIndex indexOf(int col, int row) const;

 Q_SIGNALS:
  void cellClick();
  void cellDblClick();
  // Raised before the grid's own key handling; a handler that accepts the event suppresses it.
  void keyDown(QKeyEvent* event);
  void keyUp(QKeyEvent* event);
  // One wheel step towards the user (down) or away (up), raised before the grid's own handling;
  // a handler that accepts the event suppresses it.
  void wheelDown(QWheelEvent* event);
  void wheelUp(QWheelEvent* event);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void updateGeometries() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class StringGridModel;
  class Header;
  class Corner;
  class Delegate;

  // Re-lays the model and the headers after a change of the counts or the fixed ones.
  void relayout(int oldCols, int oldRows, int oldFixedCols, int oldFixedRows);
  // Gives the header sections their sizes: every row, and the columns before sizedCols.
  void applySizes(int sizedCols = std::numeric_limits<int>::max());
  void notifyAll();
  // Takes the source model's counts and tells the view that every text may have changed.
  void followSource();
  void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void syncCurrentToView();
  int firstRow() const { return fixedRows_; }
  int firstCol() const { return fixedCols_; }

  StringGridModel* model_;
  Header* hHeader_;
  Header* vHeader_;
  Corner* corner_;
  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int row_ = 1;
  int col_ = 1;
  int defaultColWidth_ = kDefaultColWidth;
  int defaultRowHeight_ = kDefaultRowHeight;
  std::vector<int> colWidths_;
  std::map<int, int> rowHeights_;  // rows whose height differs from the default
  bool defaultDrawing_ = true;
  int gridLine_ = 1;
  bool syncing_ = false;
  bool sizingSections_ = false;  // the header's sections are being given the grid's own sizes
  int updateDepth_ = 0;
  int wheelPending_ = 0;
  DrawCellHook drawHook_;
  SelectCellFilter selectFilter_;
};

}  // namespace duz::views
