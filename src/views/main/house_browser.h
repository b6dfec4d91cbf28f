// Browsing a sample in the main window: the house list (full list or the branch listing of one
// line), the member grid of the selected house, the house record window while it is open, the
// keys of the house list and the "存続家" list's choice. A house is always the one whose index
// stands in column 0 of the house list's current row, never the one numbered like the row.
#pragma once

#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "population/sample.h"
#include "views/grid/string_grid.h"
#include "views/main/house_list.h"
#include "views/main/member_grid.h"

class QKeyEvent;

namespace duz {
class Store;
}  // namespace duz

namespace duz::views {

class SampleState;
class ScreenCursor;
class TForm4;

// What browsing needs of the main window: the controls it reads and writes. The window implements
// it.
class BrowserWindow {
 public:
  virtual ~BrowserWindow() = default;
  virtual StringGrid* houseList() const = 0;        // StringGrid2
  virtual StringGrid* memberGrid() const = 0;       // StringGrid1
  virtual void setMemberCaption(const QString& text) = 0;  // Label5
  virtual QProgressBar* listProgressBar() const = 0;  // ProgressBar2
  // The first address line every house shares (jyuusyo1).
  virtual QString address1() const = 0;
  virtual QWidget* showAllCommand() const = 0;  // Button5
};

class HouseBrowser final : public QObject {
  Q_OBJECT
 public:
  // The selection shows nothing while `state` is not idle (a run is making the sample, a paused
  // run holds it, a save reads it).
  HouseBrowser(duz::Store& store, BrowserWindow& window, const SampleState& state, ScreenCursor& cursor,
               QObject* parent = nullptr);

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
  // Nothing while the sample is in use or while the list holds no data.
  void SG2Db();

  void Button1Click();  // "分家抽出"
  void Button5Click();  // "全表示"
  void syousaiClick();  // "詳細"
  // A click or double click in the member grid: the block of the clicked row into the house
  // record window, while it is open and the sample is idle.
  void StringGrid1DblClick();
  // The house named by the "存続家" list's text: its first row in the house list, or the last row
  // when no row before the last shows it.
  void selectHouseOfItem(const QString& text);

 private:
  void keyDown(QKeyEvent* event);
  void keyUp(QKeyEvent* event);
  bool listHasData() const;
  StringGrid& list() const { return *window_.houseList(); }

  // Writes only the branch counts and depths of a listed line (Button1Click), through the steps
  // that count them; everything else reads the sample.
  duz::Store& store_;
  const duz::Sample sample_;
  BrowserWindow& window_;
  const SampleState& state_;
  ScreenCursor& cursor_;
  HouseListModel* houseList_;
  MemberGridModel* members_;
  TForm4* form4_ = nullptr;
};

}  // namespace duz::views
