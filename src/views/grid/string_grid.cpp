/*
 * Keeps one table in two coordinate systems: grid coordinates, which count the fixed heading row
 * and column, and view coordinates, which start after them. Texts are looked up in stored cells
 * first, then in the source model, then in the text source, and changes go out as data, header or
 * corner updates depending on where the cell lies. Changes of counts and fixed counts pass through
 * relayout, which adjusts the model, clamps the current cell, sizes the sections and puts the
 * selection back. The current cell is held in row_ and col_; the view's selection follows it, and
 * syncing_ marks the changes the grid makes itself so that they are not taken for the user's.
 */
#include "views/grid/string_grid.h"

#include <QScopedValueRollback>

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

#include "views/grid/string_grid_parts.h"

namespace duz::views {

// ---- model ------------------------------------------------------------------------------------

StringGridModel::StringGridModel(StringGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

// The id serves only to spread hashes: data and flags work from row and column. Qt also compares
// ids when it compares indexes, so the id must depend on nothing but the two coordinates.
QModelIndex StringGridModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  // splitmix64's finalizer over the cell's two coordinates: every bit of the id depends on both.
  uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return createIndex(row, column, static_cast<quintptr>(x ^ (x >> 31)));
}

// Counts only the rows below the heading: 5 grid rows with 1 fixed give 4. A valid parent gives 0,
// because cells of a table have no children.
int StringGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, grid_->rowCount_ - grid_->fixedRows_);
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, grid_->colCount_ - grid_->fixedCols_);
}

// Adds the fixed counts to get grid coordinates, so view cell (0, 0) is grid cell (1, 1) with one
// fixed row and column. Only the display role can come from stored texts; the other roles are
// answered by the source model alone.
QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int col = index.column() + grid_->fixedCols_;
  const int row = index.row() + grid_->fixedRows_;
  if (role == Qt::DisplayRole) return cell(col, row);
  return grid_->cellData(col, row, role);
}

// A horizontal section reads its text from grid row 0 and a vertical one from grid column 0. With
// one fixed column, horizontal section 2 shows cell (3, 0).
QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return grid_->fixedRows_ > 0 ? cell(section + grid_->fixedCols_, 0) : QVariant();
  return grid_->fixedCols_ > 0 ? cell(0, section + grid_->fixedRows_) : QVariant();
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Takes grid coordinates, headings included. A null stored string means the cell was never written
// and lets the lookup go on; an empty one ends it. Inside the source model's bounds its answer is
// final even when empty, so the text source is reached only outside them or without a source
// model.
QString StringGridModel::cell(int col, int row) const {
  if (row >= 0 && col >= 0 && static_cast<std::size_t>(row) < rows_.size()) {
    const auto& r = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) < r.size() && !r[static_cast<std::size_t>(col)].isNull()) {
      return r[static_cast<std::size_t>(col)];
    }
  }
  if (row < 0 || col < 0) return {};
  if (source_ && row < source_->rowCount() && col < source_->columnCount())
    return source_->data(source_->index(row, col), Qt::DisplayRole).toString();
  return textSource_ ? textSource_(col, row) : QString();
}

void StringGridModel::setTextSource(TextSource source) {
  textSource_ = std::move(source);
  grid_->notifyAll();
}

// Growing the vectors fills the gaps with null strings, which still fall through to the sources.
// The grid's counts do not change: a text written beyond them is stored without a signal and shows
// once the grid grows to include it.
void StringGridModel::setCell(int col, int row, const QString& text) {
  if (row < 0 || col < 0) return;
  const auto r = static_cast<std::size_t>(row);
  const auto c = static_cast<std::size_t>(col);
  if (rows_.size() <= r) rows_.resize(r + 1);
  auto& cells = rows_[r];
  if (cells.size() <= c) cells.resize(c + 1);
  // A written empty text is stored as empty, not null, so that it hides the text source.
  cells[c] = text.isNull() ? QString(QLatin1String("")) : text;
  notifyCell(col, row);
}

// Written empty texts go too, so cells they were hiding show the source model's or text source's
// text again.
void StringGridModel::clearCells() {
  rows_.clear();
  grid_->notifyAll();
}

// Picks the part of the view that draws the cell. With one fixed row and column, cell (0, 3) is
// vertical header section 2, and cell (2, 3) is model row 2, column 1. During beginUpdate nothing
// is sent, since the last endUpdate announces everything.
void StringGridModel::notifyCell(int col, int row) {
  const StringGrid& g = *grid_;
  if (g.updateDepth_ > 0 || col >= g.colCount_ || row >= g.rowCount_) return;
  const bool fixedRow = row < g.fixedRows_;
  const bool fixedCol = col < g.fixedCols_;
  if (fixedRow && fixedCol) {
    g.corner_->update();
  } else if (fixedRow) {
    Q_EMIT headerDataChanged(Qt::Horizontal, col - g.fixedCols_, col - g.fixedCols_);
  } else if (fixedCol) {
    Q_EMIT headerDataChanged(Qt::Vertical, row - g.fixedRows_, row - g.fixedRows_);
  } else {
    const QModelIndex i = index(row - g.fixedRows_, col - g.fixedCols_);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
  }
}

namespace {

// Sizing a section, a header finds where the section stands on its viewport, counting every
// section before it, unless the header's updates are off: while sections are sized they are,
// and the header is drawn once afterwards.
class SectionSizing {
 public:
  explicit SectionSizing(QHeaderView& header) : header_(header), updates_(header.updatesEnabled()) {
    // A header whose updates were already off is left off by the destructor too, so with nested
    // guards only the outermost one turns them on again.
    if (updates_) header_.setUpdatesEnabled(false);
  }
  ~SectionSizing() {
    if (updates_) header_.setUpdatesEnabled(true);
  }
  SectionSizing(const SectionSizing&) = delete;
  SectionSizing& operator=(const SectionSizing&) = delete;

 private:
  QHeaderView& header_;
  bool updates_;
};

}  // namespace

// ---- grid -------------------------------------------------------------------------------------

StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent),
      model_(new StringGridModel(this)),
      hHeader_(new Header(Qt::Horizontal, this)),
      vHeader_(new Header(Qt::Vertical, this)),
      corner_(new Corner(this)) {
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  setHorizontalHeader(hHeader_);
  setVerticalHeader(vHeader_);
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setCornerButtonEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setAutoScroll(true);
  // Beyond the last row and column the grid shows its own background, not the headings'.
  hHeader_->viewport()->setBackgroundRole(QPalette::Base);
  vHeader_->viewport()->setBackgroundRole(QPalette::Base);
  // Double clicks on the headings and the corner go to those widgets and not to the grid's
  // viewport; the filter turns them into cellDblClick.
  hHeader_->viewport()->installEventFilter(this);
  vHeader_->viewport()->installEventFilter(this);
  corner_->installEventFilter(this);
  // The old values equal the current ones, so no rows or columns are inserted; the call sets the
  // headers' visibility, the section sizes and the first selection.
  relayout(colCount_, rowCount_, fixedCols_, fixedRows_);
}

void StringGrid::setColCount(int n) {
  n = std::max(0, n);
  if (n == colCount_) return;
  const int oldCols = colCount_, oldFixed = fixedCols_;
  colCount_ = n;
  // At least one column stays unfixed where possible: going down to 1 column with 1 fixed leaves 0
  // fixed.
  if (fixedCols_ >= n) fixedCols_ = std::max(0, n - 1);
  // Widths of removed columns are forgotten, so columns added again later start at the default
  // width, although their stored texts survive.
  colWidths_.resize(static_cast<std::size_t>(n), defaultColWidth_);
  relayout(oldCols, rowCount_, oldFixed, fixedRows_);
}

void StringGrid::setRowCount(int n) {
  n = std::max(0, n);
  if (n == rowCount_) return;
  const int oldRows = rowCount_, oldFixed = fixedRows_;
  rowCount_ = n;
  if (fixedRows_ >= n) fixedRows_ = std::max(0, n - 1);
  // Drops the heights of the removed rows, so that rows added later under the same numbers get the
  // default height.
  rowHeights_.erase(rowHeights_.lower_bound(n), rowHeights_.end());
  relayout(colCount_, oldRows, fixedCols_, oldFixed);
}

void StringGrid::setFixedCols(int n) {
  n = std::clamp(n, 0, std::min(1, colCount_ - 1));
  if (n == fixedCols_) return;
  const int old = fixedCols_;
  fixedCols_ = n;
  relayout(colCount_, rowCount_, old, fixedRows_);
}

void StringGrid::setFixedRows(int n) {
  n = std::clamp(n, 0, std::min(1, rowCount_ - 1));
  if (n == fixedRows_) return;
  const int old = fixedRows_;
  fixedRows_ = n;
  relayout(colCount_, rowCount_, fixedCols_, old);
}

// Callers change the members first and pass the former values, because the model's counts are
// computed from the members and already give the new ones.
void StringGrid::relayout(int oldCols, int oldRows, int oldFixedCols, int oldFixedRows) {
  // While the model changes, Qt may move or drop the view's current index. The flag makes
  // currentChanged ignore that, so row_ and col_ survive and no cellClick is raised.
  syncing_ = true;
  // A changed fixed count shifts which grid cell each section stands for, so a reset is needed
  // rather than an insertion at the end.
  if (oldFixedCols != fixedCols_ || oldFixedRows != fixedRows_) {
    model_->beginResetModel();
    model_->endResetModel();
  } else {
    // Only the counts changed: insert or remove at the end, which keeps the header's sections.
    const int oldR = std::max(0, oldRows - oldFixedRows), newR = model_->rowCount();
    // Going from 5 to 8 rows with 1 fixed gives oldR 4 and newR 7, so model rows 4 to 6 are
    // inserted.
    if (newR > oldR) {
      model_->beginInsertRows({}, oldR, newR - 1);
      model_->endInsertRows();
    } else if (newR < oldR) {
      model_->beginRemoveRows({}, newR, oldR - 1);
      model_->endRemoveRows();
    }
    const int oldC = std::max(0, oldCols - oldFixedCols), newC = model_->columnCount();
    if (newC > oldC) {
      model_->beginInsertColumns({}, oldC, newC - 1);
      model_->endInsertColumns();
    } else if (newC < oldC) {
      model_->beginRemoveColumns({}, newC, oldC - 1);
      model_->endRemoveColumns();
    }
  }
  syncing_ = false;
  hHeader_->setVisible(fixedRows_ > 0);
  vHeader_->setVisible(fixedCols_ > 0);
  // Keeps the current cell off the headings and inside the grid: row 7 becomes 3 when the count
  // falls to 4. With no unfixed row left it rests at fixedRows_, for which indexOf is invalid and
  // the selection is cleared.
  row_ = rowCount_ > fixedRows_ ? std::clamp(row_, fixedRows_, rowCount_ - 1) : fixedRows_;
  col_ = colCount_ > fixedCols_ ? std::clamp(col_, fixedCols_, colCount_ - 1) : fixedCols_;
  // Columns added at the end come with the default width the header already gives them: only
  // the columns that were there are sized again, unless the fixed columns moved every section.
  applySizes(oldFixedCols != fixedCols_ ? colCount_ : oldCols);
  syncCurrentToView();
}

void StringGrid::applySizes(int sizedCols) {
  // Tells the sectionResized handler that these sizes come from the grid, so they are not written
  // back into colWidths_.
  const QScopedValueRollback<bool> own(sizingSections_, true);
  const SectionSizing columns(*hHeader_), rows(*vHeader_);
  // A section includes its grid line, so the default 64 pixel column takes 65. The defaults are
  // set before the individual sizes, so that they cannot override one.
  hHeader_->setDefaultSectionSize(defaultColWidth_ + gridLine_);
  vHeader_->setDefaultSectionSize(defaultRowHeight_ + gridLine_);
  const int cols = std::min(colCount_, sizedCols);
  for (int c = fixedCols_; c < cols; ++c) hHeader_->resizeSection(c - fixedCols_, colWidth(c) + gridLine_);
  for (const auto& [r, h] : rowHeights_) {
    if (r >= fixedRows_ && r < rowCount_) vHeader_->resizeSection(r - fixedRows_, h + gridLine_);
  }
  // The fixed row and column are no sections of the headers and the loops skip them; their sizes
  // take effect through the geometry update.
  updateGeometries();
}

void StringGrid::notifyAll() {
  if (updateDepth_ > 0) return;
  // An empty model has no first or last cell to name, so each signal is sent only when its range
  // exists.
  if (model_->rowCount() > 0 && model_->columnCount() > 0) {
    Q_EMIT model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1),
                             {Qt::DisplayRole});
  }
  if (model_->columnCount() > 0) Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
  if (model_->rowCount() > 0) Q_EMIT model_->headerDataChanged(Qt::Vertical, 0, model_->rowCount() - 1);
  corner_->update();
  viewport()->update();
}

// The source may outlive the grid, or be destroyed among the grid's own children after its model:
// no signal of the source may reach the grid once it is going away.
StringGrid::~StringGrid() {
  if (model_->source_) disconnect(model_->source_, nullptr, this, nullptr);
}

void StringGrid::beginUpdate() { ++updateDepth_; }

void StringGrid::endUpdate() {
  // Only the outermost endUpdate notifies, and one without a matching beginUpdate does nothing.
  // Changes of counts are not held back, only the announcements of texts.
  if (updateDepth_ > 0 && --updateDepth_ == 0) notifyAll();
}

void StringGrid::setSourceModel(QAbstractTableModel* source) {
  // Letting go of the former source first also keeps the connections single when the same source
  // is set again. Setting null leaves the grid's counts as they were.
  if (model_->source_) disconnect(model_->source_, nullptr, this, nullptr);
  model_->source_ = source;
  if (source) {
    auto follow = [this] { followSource(); };
    connect(source, &QAbstractItemModel::modelReset, this, follow);
    connect(source, &QAbstractItemModel::layoutChanged, this, follow);
    connect(source, &QAbstractItemModel::rowsInserted, this, follow);
    connect(source, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(source, &QAbstractItemModel::columnsInserted, this, follow);
    connect(source, &QAbstractItemModel::columnsRemoved, this, follow);
    connect(source, &QAbstractItemModel::dataChanged, this, &StringGrid::sourceDataChanged);
  }
  followSource();
}

void StringGrid::followSource() {
  if (QAbstractTableModel* source = model_->source_) {
    setColCount(source->columnCount());
    setRowCount(source->rowCount());
  }
  // The setters return early when the counts are unchanged, so the texts must be announced
  // separately, for instance after a reset to the same size.
  notifyAll();
}

void StringGrid::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  // Source coordinates are grid coordinates, and a heading cell has no model index, so a range
  // that touches the headings is announced as a change of everything.
  if (topLeft.row() < fixedRows_ || topLeft.column() < fixedCols_) {
    notifyAll();
    return;
  }
  const QModelIndex a = indexOf(topLeft.column(), topLeft.row());
  // The source may report cells beyond the grid's counts; the corner is pulled back to the last
  // cell so that the visible part is still announced.
  const QModelIndex b = indexOf(std::min(bottomRight.column(), colCount_ - 1), std::min(bottomRight.row(), rowCount_ - 1));
  if (a.isValid() && b.isValid()) Q_EMIT model_->dataChanged(a, b);
}

QVariant StringGrid::cellData(int col, int row, int role) const {
  const QAbstractTableModel* source = model_->source_;
  if (!source || row < 0 || col < 0 || row >= source->rowCount() || col >= source->columnCount()) return {};
  return source->data(source->index(row, col), role);
}

void StringGrid::setDefaultColWidth(int w) {
  defaultColWidth_ = std::max(0, w);
  // Widths set for single columns are discarded here, including those the user dragged.
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  applySizes();
}

void StringGrid::setDefaultRowHeight(int h) {
  defaultRowHeight_ = std::max(0, h);
  rowHeights_.clear();
  // Sections keep their sizes when the default changes; a reset gives every row the new one.
  syncing_ = true;
  model_->beginResetModel();
  model_->endResetModel();
  syncing_ = false;
  applySizes();
  // The reset dropped the view's current index; this restores it from row_ and col_, which
  // syncing_ protected.
  syncCurrentToView();
}

void StringGrid::setColSizing(bool on) {
  hHeader_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
  disconnect(hHeader_, &QHeaderView::sectionResized, this, nullptr);
  if (!on) return;
  // A column the user sized keeps its width as the grid's own, as if the program had set it.
  connect(hHeader_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (sizingSections_) return;  // the grid's own sizes, applied to the header
    const auto col = static_cast<std::size_t>(logical + fixedCols_);
    // The fixed column has no section, hence the shift, and the grid line is taken off: section 0
    // dragged to 81 pixels stores 80 for column 1.
    if (col < colWidths_.size()) colWidths_[col] = std::max(0, size - gridLine_);
  });
}

int StringGrid::colWidth(int col) const {
  return col >= 0 && static_cast<std::size_t>(col) < colWidths_.size() ? colWidths_[static_cast<std::size_t>(col)]
                                                                        : defaultColWidth_;
}

void StringGrid::setColWidth(int col, int w) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<std::size_t>(col)] = std::max(0, w);
  const QScopedValueRollback<bool> own(sizingSections_, true);
  if (col < fixedCols_) {
    // A fixed column is the vertical header itself, not a section, so its width is applied by
    // laying out the geometry again.
    updateGeometries();
  } else {
    const SectionSizing columns(*hHeader_);
    hHeader_->resizeSection(col - fixedCols_, colWidth(col) + gridLine_);
  }
}

int StringGrid::rowHeight(int row) const {
  const auto it = rowHeights_.find(row);
  return it != rowHeights_.end() ? it->second : defaultRowHeight_;
}

void StringGrid::setRowHeight(int row, int h) {
  if (row < 0 || row >= rowCount_) return;
  rowHeights_[row] = std::max(0, h);
  if (row < fixedRows_) {
    updateGeometries();
  } else {
    vHeader_->resizeSection(row - fixedRows_, rowHeight(row) + gridLine_);
  }
}

void StringGrid::setGridLineWidth(int w) {
  gridLine_ = std::clamp(w, 0, 1);
  setShowGrid(gridLine_ > 0);
  // Section sizes contain the line, so they have to be given anew whenever its width changes.
  applySizes();
}

QModelIndex StringGrid::indexOf(int col, int row) const {
  if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_) return {};
  return model_->index(row - fixedRows_, col - fixedCols_);
}

// Pushes row_ and col_ into the view, never the other way. It leaves syncing_ false whatever it
// was before, so call it after a guarded stretch and not inside one.
void StringGrid::syncCurrentToView() {
  syncing_ = true;
  const QModelIndex i = indexOf(col_, row_);
  if (i.isValid()) {
    const auto how = selectionBehavior() == SelectRows ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                       : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(i, how);
  } else {
    selectionModel()->clear();
  }
  syncing_ = false;
}

// The program's way to move the current cell; headings and cells outside the grid are ignored. The
// filter is asked before anything changes, and cellClick comes last so that its handlers see the
// new cell selected and scrolled into view.
void StringGrid::moveCurrent(int c, int r) {
  if (c == col_ && r == row_) return;
  if (!indexOf(c, r).isValid()) return;
  if (selectFilter_ && !selectFilter_(c, r)) return;
  const bool rowChanged = r != row_;
  col_ = c;
  row_ = r;
  syncCurrentToView();
  scrollTo(indexOf(c, r));
  if (rowChanged || selectionBehavior() != SelectRows) Q_EMIT cellClick();
}

// The user's way to move the current cell. Qt has already moved the view's index by now, so a
// refusal by the filter must be undone by putting the old cell back.
void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  const int c = current.column() + fixedCols_;
  const int r = current.row() + fixedRows_;
  if (c == col_ && r == row_) return;
  if (selectFilter_ && !selectFilter_(c, r)) {
    syncCurrentToView();
    return;
  }
  const bool rowChanged = r != row_;
  col_ = c;
  row_ = r;
  // With whole-row selection a move within the row is no move of the current row.
  if (rowChanged || selectionBehavior() != SelectRows) Q_EMIT cellClick();
}

void StringGrid::setRowSelect(bool on) {
  setSelectionBehavior(on ? SelectRows : SelectItems);
  syncCurrentToView();
}

void StringGrid::updateGeometries() {
  // The base class places the headers, and the corner is then fitted to where they stand, so this
  // call has to come first.
  QTableView::updateGeometries();
  const bool show = fixedRows_ > 0 && fixedCols_ > 0;
  corner_->setVisible(show);
  if (show) {
    corner_->setGeometry(vHeader_->geometry().x(), hHeader_->geometry().y(), vHeader_->width(), hHeader_->height());
    corner_->raise();
    corner_->update();
  }
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
  // Key events arrive accepted. Clearing the flag first makes an accepted event after the signal
  // mean that a handler took it.
  event->setAccepted(false);
  Q_EMIT keyDown(event);
  if (event->isAccepted()) return;
  QTableView::keyPressEvent(event);
}

void StringGrid::keyReleaseEvent(QKeyEvent* event) {
  event->setAccepted(false);
  Q_EMIT keyUp(event);
  if (event->isAccepted()) return;
  QTableView::keyReleaseEvent(event);
}

void StringGrid::wheelEvent(QWheelEvent* event) {
  // One event per notch of a mouse wheel; a touchpad's small steps count once they add up.
  static constexpr int kStep = 120;
  // Three touchpad steps of 50 add up to 150: one wheelUp is raised and 30 is kept for the next
  // event.
  wheelPending_ += event->angleDelta().y();
  while (wheelPending_ <= -kStep || wheelPending_ >= kStep) {
    const bool down = wheelPending_ < 0;
    wheelPending_ += down ? kStep : -kStep;
    event->setAccepted(false);
    if (down) {
      Q_EMIT wheelDown(event);
    } else {
      Q_EMIT wheelUp(event);
    }
    // An accepted notch does not move the row, but notches still pending are processed, each
    // offered to the handlers anew.
    if (event->isAccepted()) continue;
    if (down && row_ < rowCount_ - 1) setRow(row_ + 1);
    if (!down && row_ > fixedRows_) setRow(row_ - 1);
  }
  // The base class is not called, so the wheel moves the current row and the view scrolls only to
  // keep it visible. Accepting the event keeps it from passing on to the parent widget, even at
  // the first or last row.
  event->accept();
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  Q_EMIT cellDblClick();
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) Q_EMIT cellDblClick();
  // The double click is only observed; the base class decides whether the event goes on to the
  // watched widget.
  return QTableView::eventFilter(watched, event);
}

}  // namespace duz::views
