// Browsing a sample in the main window: the house list (full list or the branch listing of one
// line), the member grid of the selected house, the house record window while it is open, the
// keys of the house list and the "存続家" list's choice. A house is always the one whose index
// stands in column 0 of the house list's current row, never the one numbered like the row.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>

#include <cstdint>

#include "population/store.h"
#include "views/houselist.h"
#include "views/membergrid.h"
#include "views/stringgrid.h"

class QKeyEvent;

namespace duz::views {

class ScreenCursor;
class TForm4;

class HouseBrowser final : public QObject {
  Q_OBJECT
 public:
  // The main window's controls that browsing reads and writes.
  struct Controls {
    StringGrid* houseList;     // StringGrid2
    StringGrid* memberGrid;    // StringGrid1
    QLabel* caption;           // Label5
    QProgressBar* listBar;     // ProgressBar2
    QLineEdit* address1;       // jyuusyo1
    QPushButton* showAll;      // Button5
    QWidget* createCommand;    // Button6: disabled while a run is in progress
  };

  HouseBrowser(duz::Store& store, Controls controls, ScreenCursor& cursor, QObject* parent = nullptr);

  void setRecordWindow(TForm4* form4) { form4_ = form4; }

  HouseListModel& houseListModel() { return *houseList_; }
  MemberGridModel& memberGridModel() { return *members_; }

  // The house in column 0 of the house list's current row (0: none).
  int32_t selectedHouse() const;

  // The full list of every house, row r showing house r.
  void disp_kojinn();
  // The member grid and its caption for house h.
  void disp_kojinn_one(int32_t h);
  // Shows the selected house: members, and record and scores while the record window is open.
  // Nothing while a run is in progress or while the list holds no data.
  void SG2Db();

  void Button1Click();  // "分家抽出"
  void Button5Click();  // "全表示"
  void syousaiClick();  // "詳細"
  // A click or double click in the member grid: the block of the clicked row into the house
  // record window, while it is open and no run is in progress.
  void StringGrid1DblClick();
  // The house named by the "存続家" list's text: its first row in the house list, or the last row
  // when no row before the last shows it.
  void selectHouseOfItem(const QString& text);

 private:
  void keyDown(QKeyEvent* event);
  void keyUp(QKeyEvent* event);
  bool listHasData() const;
  bool runInProgress() const;

  duz::Store& store_;
  Controls c_;
  ScreenCursor& cursor_;
  HouseListModel* houseList_;
  MemberGridModel* members_;
  TForm4* form4_ = nullptr;
};

}  // namespace duz::views
