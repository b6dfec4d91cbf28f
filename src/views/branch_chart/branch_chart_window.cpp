/*
 * Lays out a house and its branches as runs of grid cells and draws them as vertical text. A
 * display empties the buffers, indexes the branches and members, and walks the houses while
 * ChartCol moves right; only then is the grid sized and its columns fitted. The write methods
 * append Shift-JIS bytes to one shared string and note a Cell per column, from which cellText
 * answers the grid. ScrollMode decides whether the grid's current cell may move or the wheel
 * zooms.
 */
#include "views/branch_chart/branch_chart_window.h"

#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>

#include "generation/branches.h"
#include "platform/sjis.h"
#include "population/sample.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/vertical_text.h"
#include "views/grid/window_placement.h"
#include "views/main/sample_state.h"

namespace duz::views {
namespace {

const QString& chartFace() {
  static const QString face = QStringLiteral("@ＤＦ太楷書体");
  return face;
}

// Remarks of members who are not written under their house: those who left it or head a house
// of their own elsewhere.
const std::array<std::string, 7>& leftRemarks() {
  // Kept in Shift-JIS like the records' remarks, so isShownMember can compare bytes without
  // converting each person's text.
  static const std::array<std::string, 7> r = {duz::sj("跡取り"),   duz::sj("分家"), duz::sj("他家へ嫁ぐ"),
                                               duz::sj("奉公に出る"), duz::sj("独立"), duz::sj("離別"),
                                               duz::sj("他家へ養子")};
  return r;
}

const QString& caption() {
  static const QString c = QStringLiteral("form_bunnke");
  return c;
}

const std::string& repeatMark() {
  static const std::string m = duz::sj("々");
  return m;
}

}  // namespace

Tform_bunnke::Tform_bunnke(const duz::Sample& sample, duz::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), sample_(sample), clock_(clock) {
  setObjectName(QStringLiteral("form_bunnke"));
  setWindowTitle(caption());
  setFont(dialog_font(11));
  resize(1136, 692);
  manage_secondary_window(*this);

  Button1 = make_button(this, "Button1", "スクロール", {120, 16, 89, 25});
  Button2 = make_button(this, "Button2", "拡大/縮小", {280, 16, 89, 25});

  StringGrid1 = new StringGrid(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(8, 56, 1120, 628);
  StringGrid1->setFrameShape(QFrame::NoFrame);
  // These counts hold only until bunnke_hyouji sizes the grid to its chart.
  StringGrid1->setColCount(100);
  StringGrid1->setRowCount(100);
  StringGrid1->setFixedCols(0);
  StringGrid1->setFixedRows(0);
  StringGrid1->setGridLineWidth(0);
  StringGrid1->setDefaultColWidth(20);
  StringGrid1->setDefaultRowHeight(120);
  StringGrid1->setFont(vertical_font(chartFace(), fontHeight_));
  StringGrid1->moveCurrent(0, 0);
  StringGrid1->setDefaultDrawing(false);
  StringGrid1->setTextSource([this](int col, int row) { return cellText(col, row); });
  StringGrid1->setDrawCellHook([this](QPainter& p, const QRect& rect, int col, int row, const CellState& state) {
    StringGrid1DrawCell(p, rect, col, row, state);
  });
  StringGrid1->setSelectCellFilter([this](int col, int row) { return StringGrid1SelectCell(col, row); });

  connect(StringGrid1, &StringGrid::wheelDown, this, &Tform_bunnke::StringGrid1MouseWheelDown);
  connect(StringGrid1, &StringGrid::wheelUp, this, &Tform_bunnke::StringGrid1MouseWheelUp);
  connect(Button1, &QPushButton::clicked, this, &Tform_bunnke::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tform_bunnke::Button2Click);

  FormCreate();
}

// Sets the sizes that zoom later keeps in proportion: a column of 20 gives a font height of 18 and
// rows of 6 · 18 = 108 pixels, replacing the constructor's 120.
void Tform_bunnke::FormCreate() {
  StringGrid1->setDefaultColWidth(20);
  fontHeight_ = StringGrid1->defaultColWidth() - 2;
  StringGrid1->setFont(vertical_font(chartFace(), fontHeight_));
  StringGrid1->setDefaultRowHeight(fontHeight_ * 6);
  ScrollMode = 0;
}

// number_line has to come first: it sets the branch_depth values from which the display computes
// its rows. The chart starts at the front of the line, whichever of its houses was selected.
int32_t show_line_chart(duz::Store& store, Tform_bunnke& chart, int32_t selected) {
  const std::vector<int32_t> line = duz::number_line(store, selected);
  if (line.empty()) return 0;
  chart.bunnke_hyouji(line.front());
  bring_forward(chart);
  return line.front();
}

void Tform_bunnke::bunnke_hyouji(int32_t h) {
  StringGrid1->beginUpdate();
  cells_.clear();
  texts_.clear();
  show();
  // Read once per display, so that all members are judged against the same moment.
  now_ = clock_.now();
  branches_.emplace(sample_);
  // The members of the chart's houses alone: a line is a small part of a large sample.
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(sample_.HouseCount) + 1, 0);
  if (h >= 1 && h <= sample_.HouseCount) shown[static_cast<std::size_t>(h)] = 1;
  duz::walk_branches(*branches_, h, [&](int32_t a, int32_t) { shown[static_cast<std::size_t>(a)] = 1; });
  members_.emplace(sample_, shown);
  // ChartCol is the last column written, and each later write advances it first. A top house with
  // two shown members fills columns 0 to 3 (label, name, members), so the next house's label goes
  // to column 4.
  ChartCol = 0;
  MaxDepth = 0;
  writeLabel(h, 0);
  ++ChartCol;
  writeName(h, 0);
  writeMembers(h, 0, 1);
  // Has to be set before the branches are written, since their rows are their depths less this
  // value.
  RowBase = sample_.Houses[static_cast<std::size_t>(h)].branch_depth;
  bunnke_hyouji_saiki(1, h);
  StringGrid1->setColCount(ChartCol + 1);
  // MaxDepth is an absolute depth raised by branch houses only. With RowBase 2 and a deepest
  // branch at 4 the chart has 3 rows; without branches MaxDepth stays 0, the sum is −1, and max
  // keeps the top house's row.
  StringGrid1->setRowCount(std::max(1, MaxDepth + 1 - RowBase));
  fitColumns();
  StringGrid1->endUpdate();
  // The indexes describe these tables only; a later run rebuilds them.
  branches_.reset();
  members_.reset();
}

// The grid's texts come from cells_ and texts_, not from the sample, so emptying these two blanks
// the window while the records are being rewritten.
void Tform_bunnke::followSample(const SampleState& state) {
  follow_sample(
      state, this,
      [this] {
        StringGrid1->beginUpdate();
        cells_.clear();
        texts_.clear();
        StringGrid1->setColCount(1);
        StringGrid1->setRowCount(1);
        StringGrid1->endUpdate();
        setWindowTitle(caption() + QStringLiteral("　作成中"));
      },
      [this] {
        setWindowTitle(caption());
        hide();
      });
}

// Writes each branch before the houses below it, so a whole subtree stands to the left of the next
// branch of the same parent. A house's row is its depth less RowBase: depth 4 under a top house of
// depth 2 goes to row 2.
void Tform_bunnke::bunnke_hyouji_saiki(int32_t start, int32_t parent) {
  auto visit = [&](int32_t a) {
    const int32_t depth = sample_.Houses[static_cast<std::size_t>(a)].branch_depth;
    const int32_t r = depth - RowBase;
    ++ChartCol;
    writeLabel(a, r);
    ++ChartCol;
    writeName(a, r);
    // The members of a branch house are looked for from its own index on.
    writeMembers(a, r, a);
    MaxDepth = std::max(MaxDepth, depth);
  };
  // start is tested against the direct branches only: one that is passed over takes its whole
  // subtree with it, while houses deeper under an accepted branch are written whatever their
  // index.
  for (const int32_t a : branches_->branches(parent)) {
    if (a < start) continue;
    visit(a);
    duz::walk_branches(*branches_, a, [&](int32_t h, int32_t) { visit(h); });
  }
}

// Columns skipped by the resize get row −1, which matches no grid row and which fitColumns leaves
// at the default width. The offset must be taken before the append: with 12 bytes stored, a 4-byte
// name gets offset 12 and length 4. Offsets stay valid when texts_ reallocates, as views would
// not.
void Tform_bunnke::writeCell(int32_t col, int32_t row, std::string_view sjis) {
  if (col < 0) return;
  if (cells_.size() <= static_cast<std::size_t>(col)) cells_.resize(static_cast<std::size_t>(col) + 1, Cell{-1, 0, 0});
  cells_[static_cast<std::size_t>(col)] = Cell{row, static_cast<std::uint32_t>(texts_.size()),
                                               static_cast<std::uint32_t>(sjis.size())};
  texts_.append(sjis);
}

void Tform_bunnke::writeLabel(int32_t a, int32_t row) {
  const auto& starts = sample_.Houses[static_cast<std::size_t>(a)].block_starts;
  // A house without a generation block has no first member: its label is the separator alone.
  const int32_t first = starts.empty() ? 0 : starts.front();
  std::string label;
  // Records in use end at PersonCount − 1, as PersonCount is the slot the next person would fill;
  // hence the strict comparison, here and in writeName.
  if (first >= 1 && first < sample_.PersonCount) label = sample_.Persons[first].relation.str();
  label += ' ';
  if (first >= 1 && first < sample_.PersonCount) label += sample_.Persons[first].remark.view();
  writeCell(ChartCol, row, label);
}

// The surname is joined to the given name of the first person of the first block; a house without
// a block shows its surname alone.
void Tform_bunnke::writeName(int32_t a, int32_t row) {
  const auto& house = sample_.Houses[static_cast<std::size_t>(a)];
  const int32_t first = house.block_starts.empty() ? 0 : house.block_starts.front();
  std::string name = house.surname.str();
  if (first >= 1 && first < sample_.PersonCount) name += sample_.Persons[first].name.view();
  writeCell(ChartCol, row, name);
}

void Tform_bunnke::writeMembers(int32_t a, int32_t row, int32_t from) {
  const auto members = members_->members(a);
  // The binary search relies on the members being in ascending order: with members 3, 8 and 12 and
  // from 5, writing begins at 8.
  for (auto it = std::lower_bound(members.begin(), members.end(), from); it != members.end(); ++it) {
    if (!isShownMember(*it)) continue;
    ++ChartCol;
    writeCell(ChartCol, row, sample_.Persons[*it].name.view());
  }
}

// A listed remark or a name that is only the repeat mark rules a person out. After that all three
// dates must be no later than now_, so a death still to come keeps a living member off the chart.
bool Tform_bunnke::isShownMember(int32_t person) const {
  const duz::TDateRec2& p = sample_.Persons[person];
  const std::string_view remark = p.remark.view();
  for (const std::string& r : leftRemarks()) {
    if (remark == r) return false;
  }
  if (p.name.view() == repeatMark()) return false;
  return p.birth <= now_ && p.death <= now_ && p.married <= now_;
}

// A column holds a single text, so any row other than its cell's is blank, as are columns beyond
// the last one written.
QString Tform_bunnke::cellText(int col, int row) const {
  if (col < 0 || static_cast<std::size_t>(col) >= cells_.size()) return {};
  const Cell& c = cells_[static_cast<std::size_t>(col)];
  if (c.row != row) return {};
  return QString::fromStdString(duz::utf8(std::string_view(texts_).substr(c.offset, c.length)));
}

void Tform_bunnke::StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row, const CellState& state) {
  // Default drawing is switched off for this grid, so the background has to be painted here before
  // the text.
  p.fillRect(rect, state.background);
  const QFont f = StringGrid1->font();
  p.setPen(state.foreground);
  draw_vertical_text(p, f, vertical_reference(QFontMetrics(f), rect), rect.top() + rect.height(),
                     StringGrid1->cell(col, row));
}

// Scales column, font and row together: one step up from 20 gives a column of 21, a font of 19 and
// rows of 114. At the bounds the clamp leaves the width as it is. fitColumns comes last because it
// measures with the new font and row height.
void Tform_bunnke::zoom(int step) {
  if (ScrollMode != 0) return;
  const int width = std::clamp(StringGrid1->defaultColWidth() + step, kMinColWidth, kMaxColWidth);
  if (width != StringGrid1->defaultColWidth()) StringGrid1->setDefaultColWidth(width);
  fontHeight_ = StringGrid1->defaultColWidth() - 2;
  StringGrid1->setFont(vertical_font(chartFace(), fontHeight_));
  StringGrid1->setDefaultRowHeight(fontHeight_ * 6);
  fitColumns();
}

void Tform_bunnke::fitColumns() {
  const int standard = StringGrid1->defaultColWidth();
  const QFont f = StringGrid1->font();
  // The room below a line's reference point in a cell of the default row height.
  const VerticalWidths widths(f, StringGrid1->defaultRowHeight() - 5);
  const int single = QFontMetrics(f).height();
  for (std::size_t col = 0; col < cells_.size(); ++col) {
    const Cell& c = cells_[col];
    int width = standard;
    // A Shift-JIS text has no more characters than bytes.
    if (c.row >= 0 && !widths.singleColumn(c.length)) {
      const int lines = widths.width(cellText(static_cast<int>(col), c.row).toStdU32String());
      // As much wider than the default as the lines beyond the first take.
      if (lines > single) width = standard + lines - single;
    }
    // Compared in both directions, so a column widened for an earlier chart or zoom shrinks again
    // when its present text needs less.
    if (StringGrid1->colWidth(static_cast<int>(col)) != width) StringGrid1->setColWidth(static_cast<int>(col), width);
  }
}

// The wheel event is left unhandled in both: the grid then moves its current cell a row, which
// the selection rule allows in scroll mode only.
void Tform_bunnke::StringGrid1MouseWheelDown(QWheelEvent*) { zoom(-1); }
void Tform_bunnke::StringGrid1MouseWheelUp(QWheelEvent*) { zoom(+1); }

// In zoom mode every move is refused, so turning the wheel changes the size without shifting the
// current cell.
bool Tform_bunnke::StringGrid1SelectCell(int, int) const { return ScrollMode == 1; }

// The click may have moved the focus to the button; handing it back lets the grid take the keys
// again.
void Tform_bunnke::Button1Click() {
  ScrollMode = 1;
  StringGrid1->setFocus();
}

void Tform_bunnke::Button2Click() {
  ScrollMode = 0;
  StringGrid1->setFocus();
}

// Keeps the constructor's margins: a window of 1136 × 692 gives the grid 1120 × 628.
void Tform_bunnke::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Anchored to all four sides.
  StringGrid1->setGeometry(8, 56, width() - 16, height() - 64);
}

}  // namespace duz::views
