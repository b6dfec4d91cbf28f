/*
 * Connects the house list, the member grid and the record window, so that choosing a house in the
 * first updates the other two. The index in column 0 of the list's current row is the one record
 * of the selection, and the handlers read it afresh. SampleState decides what may be shown: a
 * click needs an idle sample, while the keys are refused only during a run. When a run starts the
 * member grid is emptied, and when it stops the grid is laid out again from the list's selection.
 */
#include "views/main/house_browser.h"

#include <QApplication>
#include <QKeyEvent>

#include <vector>

#include "generation/branches.h"
#include "views/grid/window_placement.h"
#include "views/house_record/house_record_window.h"
#include "views/main/run_controller.h"
#include "views/main/sample_state.h"
#include "views/main/surviving_list.h"

namespace duz::views {

// store_ and sample_ stand for the same data: the first goes to the steps that write branch data,
// the second serves the reads here.
HouseBrowser::HouseBrowser(duz::Store& store, BrowserWindow& window, const SampleState& state, ScreenCursor& cursor,
                           QObject* parent)
    : QObject(parent),
      store_(store),
      sample_(store),
      window_(window),
      state_(state),
      cursor_(cursor),
      houseList_(new HouseListModel(store, window.houseList())),
      members_(new MemberGridModel(store, window.memberGrid())) {
  houseList_->setObjectName(QStringLiteral("HouseListModel"));
  members_->setObjectName(QStringLiteral("MemberGridModel"));
  StringGrid* houses = window.houseList();
  StringGrid* members = window.memberGrid();
  houses->setSourceModel(houseList_);
  members->setSourceModel(members_);
  connect(houses, &StringGrid::cellClick, this, &HouseBrowser::SG2Db);
  connect(houses, &StringGrid::keyDown, this, &HouseBrowser::keyDown);
  connect(houses, &StringGrid::keyUp, this, &HouseBrowser::keyUp);
  connect(members, &StringGrid::cellClick, this, &HouseBrowser::StringGrid1DblClick);
  connect(members, &StringGrid::cellDblClick, this, &HouseBrowser::StringGrid1DblClick);
  // The member grid lays out a house's blocks once and reads its records when drawn: while a run
  // rewrites the sample it shows no house, and when the run stops (ended, or paused with the house
  // list refilled) it lays out the selected house of the new sample, blocks and records alike.
  follow_sample(
      state_, this,
      [this] {
        // House 0 stands for no house, so the grid holds no blocks whose records it would read
        // while the run changes them.
        members_->show(0);
        window_.setMemberCaption(QStringLiteral("作成中"));
      },
      [this] {
        // The list is checked first, since the selection means nothing while row 1 is empty.
        // Without a house the caption is cleared, or it would go on saying that a run is working.
        const int32_t h = listHasData() ? selectedHouse() : 0;
        if (h > 0) {
          disp_kojinn_one(h);
        } else {
          window_.setMemberCaption(QString());
        }
      });
}

int32_t HouseBrowser::selectedHouse() const { return list().cellData(0, list().row(), kHouseRole).toInt(); }

bool HouseBrowser::listHasData() const { return !list().cell(0, 1).isEmpty(); }

void HouseBrowser::disp_kojinn() {
  QProgressBar* bar = window_.listProgressBar();
  bar->setRange(0, std::max(1, sample_.HouseCount));
  bar->setValue(0);
  bar->show();
  houseList_->showAll(window_.address1(), [bar](int32_t done, int32_t) {
    bar->setValue(done);
    // repaint draws at once, whereas update would wait for the event loop, which does not run
    // during the fill.
    bar->repaint();
  });
  bar->hide();
}

void HouseBrowser::disp_kojinn_one(int32_t h) {
  members_->show(h);
  StringGrid& grid = *window_.memberGrid();
  grid.setRow(grid.rowCount() - 1);
  window_.setMemberCaption(member_caption(sample_, h));
}

void HouseBrowser::SG2Db() {
  // This is stricter than the test in the key handlers: a paused run or a save also makes the
  // sample not idle, and then a click shows nothing.
  if (!state_.idle() || !listHasData()) return;
  const int32_t h = selectedHouse();
  if (h <= 0) return;
  disp_kojinn_one(h);
  if (form4_ && form4_->isVisible()) {
    form4_->All_disp(h);
    const TDateRec& house = sample_.Houses[static_cast<std::size_t>(h)];
    form4_->setScores(house.intellect, house.wealth, house.strength);
  }
}

void HouseBrowser::keyDown(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
  event->accept();
  if (state_.runInProgress() || !listHasData()) return;
  // Shown before the row moves, so the members belong to the row Enter was pressed on. With 10
  // rows the selection advances as far as row 8.
  if (const int32_t h = selectedHouse(); h > 0) disp_kojinn_one(h);
  // Enter never moves the selection onto the last row.
  if (list().row() < list().rowCount() - 2) list().setRow(list().row() + 1);
}

void HouseBrowser::keyUp(QKeyEvent* event) {
  if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) return;
  // Also while a run is paused, when SG2Db shows nothing; never while one rewrites the sample.
  if (state_.runInProgress() || !listHasData()) return;
  if (const int32_t h = selectedHouse(); h > 0) disp_kojinn_one(h);
}

void HouseBrowser::Button1Click() {
  const int32_t selected = selectedHouse();
  // The line comes back with its root in front, and the code below relies on that for the count.
  // An empty result leaves the list and its selection as they were.
  const std::vector<int32_t> rows = duz::number_line(store_, selected);
  if (rows.empty()) return;
  // Looks the count up on each call, so the test for 0 after make_bunnke_suu sees the new count
  // and not the negative one that marks an uncounted line.
  const auto rootCount = [&] { return sample_.Houses[static_cast<std::size_t>(rows.front())].branch_count; };
  if (rootCount() < 0) {
    QProgressBar* bar = window_.listProgressBar();
    cursor_.set(Qt::WaitCursor);
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->show();
    // Drawn immediately, because the counting that follows keeps the event loop from painting the
    // bar.
    bar->repaint();
    duz::make_bunnke_suu(store_, rows.front());
    bar->setValue(1);
    bar->hide();
    cursor_.set(Qt::ArrowCursor);
  }
  // A line without branch houses is listed alone, with a beep, whether its count was known or
  // just made.
  if (rootCount() == 0) QApplication::beep();

  houseList_->showListing(rows, window_.address1());
  // The selection goes to the first data row before row 0 becomes fixed, so it is not left on the
  // heading. It stays there if the house selected before has no row in the listing.
  list().setRow(1);
  list().setFixedRows(1);
  const int row = houseList_->rowOf(selected);
  if (row >= 1) list().setRow(row);
  list().setFocus();
  window_.showAllCommand()->setEnabled(true);
}

void HouseBrowser::Button5Click() {
  // Must be read before disp_kojinn refills the list. A house in row 3 of a branch listing can be
  // house 40, whose row in the full list is 40.
  const int32_t selected = selectedHouse();
  disp_kojinn();
  const int row = houseList_->rowOf(selected);
  if (row >= 1) list().setRow(row);
  list().setFocus();
}

void HouseBrowser::syousaiClick() {
  list().setFocus();
  // Comes before SG2Db, which passes the house to the record window only if that window is already
  // visible.
  if (form4_) bring_forward(*form4_);
  SG2Db();
}

void HouseBrowser::StringGrid1DblClick() {
  if (!state_.idle() || !listHasData() || !form4_ || !form4_->isVisible()) return;
  const int32_t h = selectedHouse();
  const StringGrid& grid = *window_.memberGrid();
  const int r = grid.row();
  if (h <= 0 || h > sample_.house_capacity()) return;
  if (grid.cell(1, r).isEmpty() && grid.cell(2, r).isEmpty()) return;
  const TDateRec& house = sample_.Houses[static_cast<std::size_t>(h)];
  // Blocks count from 0 and grid rows from 1 below the heading, so row 3 is block 2. Both bounds
  // are checked, since a block needs its start and its end.
  const auto b = static_cast<std::size_t>(r - 1);
  if (r < 1 || b >= house.block_starts.size() || b >= house.block_ends.size()) return;
  form4_->showBlock(h, house.block_starts[b], house.block_ends[b]);
}

void HouseBrowser::selectHouseOfItem(const QString& text) {
  const int last = list().rowCount() - 1;
  const int32_t h = house_of_item_text(text);
  int row = h > 0 ? houseList_->rowOf(h) : -1;
  // A match in the last row, a match in the heading and no match all end at the last row. If that
  // is itself a fixed row, nothing is selected.
  if (row < 1 || row > last - 1) row = last;
  if (row >= list().fixedRows()) list().setRow(row);
}

}  // namespace duz::views
