// The branch-house chart window: one house and every branch house descended from it, in vertical
// writing. Each house takes a run of adjacent narrow, tall columns (a label, the house's name, the
// given names of its deceased members) in the row of its depth below the chart's top house, so
// that branch houses stand one row lower, to the right of their main house.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "population/house_index.h"
#include "population/sample.h"
#include "views/grid/string_grid.h"

class QWheelEvent;

namespace duz::views {

class SampleState;

class Tform_bunnke : public QWidget {
  Q_OBJECT
 public:
  // The zoom's bounds on the column width, in pixels: the characters stay legible at the narrow
  // end and a column stays narrower than a hand's span of the screen at the wide end.
  static constexpr int kMinColWidth = 6;
  static constexpr int kMaxColWidth = 80;

  // Builds the window hidden and runs FormCreate. The sample's store and clock outlive the window.
  Tform_bunnke(const duz::Sample& sample, duz::Clock& clock, QWidget* parent = nullptr);

  // Fills the chart for house h and shows the window. branch_depth must have been set for h and
  // every house below it by one walk (duz::number_line); the window itself writes no record.
  void bunnke_hyouji(int32_t h);
  // A chart is of one line of one sample: while a run rewrites the sample the window shows an
  // empty chart captioned "作成中", and when the run stops it closes (the chart command draws a
  // line of the new sample).
  void followSample(const SampleState& state);

  void FormCreate();
  void StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row, const CellState& state);
  void StringGrid1MouseWheelDown(QWheelEvent* event);
  void StringGrid1MouseWheelUp(QWheelEvent* event);
  // Whether (col, row) may become the current cell: only in scroll mode.
  bool StringGrid1SelectCell(int col, int row) const;
  void Button1Click();
  void Button2Click();

  // The grid font's cell height in pixels.
  int fontHeight() const { return fontHeight_; }

  // Window state.
  int32_t ChartCol = 0;   // the last column written
  int32_t RowBase = 0;    // branch_depth of the chart's top house
  int32_t MaxDepth = 0;   // the deepest branch_depth met
  std::uint8_t ScrollMode = 0;  // 1 scroll mode, 0 zoom mode

  // Controls, by their names in the window's design.
  StringGrid* StringGrid1;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One written cell per column: runs never share a column. Texts are kept as the records hold
  // them and converted when the grid asks for them.
  struct Cell {
    int32_t row;
    std::uint32_t offset;
    std::uint32_t length;
  };

  // Part of bunnke_hyouji: writes the runs of every branch house below parent whose index is at
  // least start, each house followed by its own branch houses.
  void bunnke_hyouji_saiki(int32_t start, int32_t parent);
  void writeCell(int32_t col, int32_t row, std::string_view sjis);
  void writeLabel(int32_t a, int32_t row);
  void writeName(int32_t a, int32_t row);
  // A cell per shown member of house a whose index is at least `from`, each at ChartCol + 1.
  void writeMembers(int32_t a, int32_t row, int32_t from);
  // Whether a member of a house is written under it: deceased by now and not gone from the house.
  bool isShownMember(int32_t person) const;
  QString cellText(int col, int row) const;
  void zoom(int step);
  // Widens the columns whose text needs more than one line of the smallest characters, so that
  // the lines stand side by side in them; the others keep the default width.
  void fitColumns();

  const duz::Sample sample_;
  duz::Clock& clock_;
  int fontHeight_ = 13;
  std::vector<Cell> cells_;
  std::string texts_;
  // Built for each display from the tables as they stand then.
  std::optional<duz::BranchIndex> branches_;
  std::optional<duz::MemberIndex> members_;
  // The present moment, read when a chart is filled.
  duz::TDateTime now_ = 0;
};

// The chart command of the main window: numbers the line of the selected house (duz::number_line
// gives every house below its founding house its depth), shows the chart of the founding house and
// brings the window forward. Returns the founding house; 0, doing nothing, for an index that names
// no house in use. `store` is the one the window shows.
int32_t show_line_chart(duz::Store& store, Tform_bunnke& chart, int32_t selected);

}  // namespace duz::views
