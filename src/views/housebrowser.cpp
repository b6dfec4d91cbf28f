/*
 * Turns clicks, keys and buttons into what the house list, the member grid and the record window
 * show. The handlers take the house from column 0 of the list's current row, so they work alike on
 * the full list and on a branch listing. A click or arrow key ends in disp_kojinn_one, and a click
 * also fills the record window while that is visible. The two commands that refill the list note
 * the selected house first and look up its row again afterwards, because a refill can move it.
 */
#include "views/housebrowser.h"

#include <QApplication>
#include <QKeyEvent>

#include <vector>

#include "generation/branches.h"
#include "population/house_index.h"
#include "views/runcontroller.h"
#include "views/survivinglist.h"
#include "views/tform4.h"

namespace duz::views {

HouseBrowser::HouseBrowser(duz::Store& store, Controls controls, ScreenCursor& cursor, QObject* parent)
    : QObject(parent),
      store_(store),
      c_(controls),
      cursor_(cursor),
      houseList_(new HouseListModel(store, c_.houseList)),
      members_(new MemberGridModel(store, c_.memberGrid)) {
  houseList_->setObjectName(QStringLiteral("HouseListModel"));
  members_->setObjectName(QStringLiteral("MemberGridModel"));
  c_.houseList->setSourceModel(houseList_);
  c_.memberGrid->setSourceModel(members_);
  connect(c_.houseList, &StringGrid::cellClick, this, &HouseBrowser::SG2Db);
  connect(c_.houseList, &StringGrid::keyDown, this, &HouseBrowser::keyDown);
  connect(c_.houseList, &StringGrid::keyUp, this, &HouseBrowser::keyUp);
  connect(c_.memberGrid, &StringGrid::cellClick, this, &HouseBrowser::StringGrid1DblClick);
  connect(c_.memberGrid, &StringGrid::cellDblClick, this, &HouseBrowser::StringGrid1DblClick);
}

// A cell without a house value converts to 0, which the callers take as no selection.
int32_t HouseBrowser::selectedHouse() const {
  return c_.houseList->cellData(0, c_.houseList->row(), kHouseRole).toInt();
}

bool HouseBrowser::listHasData() const { return !c_.houseList->cell(0, 1).isEmpty(); }

// The run state is read from the create command itself, so whatever disables that control also
// stops SG2Db and StringGrid1DblClick.
bool HouseBrowser::runInProgress() const { return !c_.createCommand->isEnabled(); }

void HouseBrowser::disp_kojinn() {
  QProgressBar* bar = c_.listBar;
  // The maximum is at least 1 because a QProgressBar with the range 0 to 0 shows a busy indicator
  // instead of progress.
  bar->setRange(0, std::max(1, store_.HouseCount));
  bar->setValue(0);
  bar->show();
  houseList_->showAll(c_.address1->text(), [bar](int32_t done, int32_t) {
    bar->setValue(done);
    bar->repaint();
  });
  bar->hide();
}

void HouseBrowser::disp_kojinn_one(int32_t h) {
  members_->show(h);
  // The row count is read after show, so the row selected is the last one of the new house's
  // layout.
  c_.memberGrid->setRow(c_.memberGrid->rowCount() - 1);
  c_.caption->setText(member_caption(store_, h));
}

void HouseBrowser::SG2Db() {
  if (runInProgress() || !listHasData()) return;
  const int32_t h = selectedHouse();
  if (h <= 0) return;
  disp_kojinn_one(h);
  if (form4_ && form4_->isVisible()) {
    form4_->All_disp(h);
    const TDateRec& house = store_.Houses[static_cast<std::size_t>(h)];
    form4_->setScores(house.intellect, house.wealth, house.strength);
  }
}

void HouseBrowser::keyDown(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
  event->accept();
  StringGrid& list = *c_.houseList;
  if (!listHasData()) return;
  // The house is shown before the row moves, so it is the one Enter was pressed on. In a list of
  // 10 rows, row 7 then moves to 8, while row 8 stays.
  if (const int32_t h = selectedHouse(); h > 0) disp_kojinn_one(h);
  // Enter never moves the selection onto the last row.
  if (list.row() < list.rowCount() - 2) list.setRow(list.row() + 1);
}

void HouseBrowser::keyUp(QKeyEvent* event) {
  if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) return;
  // Also during a run, when SG2Db shows nothing.
  if (!listHasData()) return;
  if (const int32_t h = selectedHouse(); h > 0) disp_kojinn_one(h);
}

void HouseBrowser::Button1Click() {
  const int32_t selected = selectedHouse();
  if (selected <= 0 || selected > store_.HouseCount) return;
  int32_t root = selected;
  // A branch house is always made after its main house, so the chain only goes down in index.
  while (store_.Houses[static_cast<std::size_t>(root)].main_house > 0 &&
         store_.Houses[static_cast<std::size_t>(root)].main_house < root) {
    // If house 12 has main house 5 and house 5 has none, the climb from 12 stops with 5 as the
    // root.
    root = store_.Houses[static_cast<std::size_t>(root)].main_house;
  }
  TDateRec& rootHouse = store_.Houses[static_cast<std::size_t>(root)];
  // A negative count means the line has not been counted yet. rootHouse is a reference into the
  // store, so the zero test further down sees the count as it stands after make_bunnke_suu.
  if (rootHouse.branch_count < 0) {
    cursor_.set(Qt::WaitCursor);
    c_.listBar->setRange(0, 1);
    c_.listBar->setValue(0);
    c_.listBar->show();
    c_.listBar->repaint();
    duz::make_bunnke_suu(store_, root);
    c_.listBar->setValue(1);
    c_.listBar->hide();
    cursor_.set(Qt::ArrowCursor);
  }
  // A line without branch houses is listed alone, with a beep, whether its count was known or
  // just made.
  if (rootHouse.branch_count == 0) QApplication::beep();

  std::vector<int32_t> rows{root};
  const duz::BranchIndex index(store_);
  duz::walk_branches(index, root, [&](int32_t house, int32_t parent) {
    // The depth builds on the parent's, so a parent must have its depth before its branches are
    // visited: under a root of depth 0, a branch gets 1 and a branch of that branch 2.
    store_.Houses[static_cast<std::size_t>(house)].branch_depth =
        store_.Houses[static_cast<std::size_t>(parent)].branch_depth + 1;
    rows.push_back(house);
  });
  houseList_->showListing(rows, c_.address1->text());
  StringGrid& list = *c_.houseList;
  list.setRow(1);
  list.setFixedRows(1);
  const int row = houseList_->rowOf(selected);
  if (row >= 1) list.setRow(row);
  list.setFocus();
  c_.showAll->setEnabled(true);
}

void HouseBrowser::Button5Click() {
  // Read before the refill, after which the same row can hold another house.
  const int32_t selected = selectedHouse();
  disp_kojinn();
  const int row = houseList_->rowOf(selected);
  if (row >= 1) c_.houseList->setRow(row);
  c_.houseList->setFocus();
}

void HouseBrowser::syousaiClick() {
  c_.houseList->setFocus();
  // The window is shown before SG2Db runs, because SG2Db fills it only when it is visible.
  if (form4_) {
    form4_->show();
    form4_->raise();
  }
  SG2Db();
}

void HouseBrowser::StringGrid1DblClick() {
  if (runInProgress() || !listHasData() || !form4_ || !form4_->isVisible()) return;
  const int32_t h = selectedHouse();
  const int r = c_.memberGrid->row();
  if (h <= 0 || h > store_.house_capacity()) return;
  if (c_.memberGrid->cell(1, r).isEmpty() && c_.memberGrid->cell(2, r).isEmpty()) return;
  const TDateRec& house = store_.Houses[static_cast<std::size_t>(h)];
  // Row 1 holds block 0. For row 0 the cast wraps to a huge value, but the row test on the next
  // line returns before b is used as an index.
  const auto b = static_cast<std::size_t>(r - 1);
  if (r < 1 || b >= house.block_starts.size() || b >= house.block_ends.size()) return;
  form4_->showBlock(h, house.block_starts[b], house.block_ends[b]);
}

void HouseBrowser::selectHouseOfItem(const QString& text) {
  StringGrid& list = *c_.houseList;
  const int last = list.rowCount() - 1;
  const int32_t h = house_of_item_text(text);
  int row = h > 0 ? houseList_->rowOf(h) : -1;
  // In a list of 10 rows, a house found in row 4 selects row 4, and one that is not found selects
  // row 9. When only fixed rows exist, the check below leaves the selection alone.
  if (row < 1 || row > last - 1) row = last;
  if (row >= list.fixedRows()) list.setRow(row);
}

}  // namespace duz::views
