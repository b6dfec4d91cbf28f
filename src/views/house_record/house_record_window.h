// The house record window: the persons of one house, one per row, with their dates, ages,
// posthumous names and marriage data, filtered by sex and by whether a person stayed in the
// family, and either up to the present or with the whole simulated future. The main window's
// member grid also puts the persons of one generation block here (the person detail).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "population/sample.h"
#include "views/grid/string_grid.h"

namespace duz::views {

class SampleState;

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  // The record grid's columns: index, name, sex, relation, remark, birth, death, age at death,
  // posthumous name, marriage date (or the father's age), marriage age (or the mother's), house.
  static constexpr int kColumns = 12;
  static constexpr int kInitialRows = 30;

  // The sample's store and clock outlive the window.
  TForm4(const duz::Sample& sample, duz::Clock& clock, QWidget* parent = nullptr);

  // Where AllClick reads the house: the house index in column 0 of the house list's current row
  // (0: none).
  void setSelectedHouse(std::function<int32_t()> source);

  // The whole house record of `house`, compared with the clock at the moment of display. A house
  // outside the table's houses in use shows no persons.
  void All_disp(int32_t house);
  // All_disp of the house the main window has selected.
  void AllClick();
  // The standing scores of the selected house, under "知力", "財力" and "腕力".
  void setScores(int32_t intellect, int32_t wealth, int32_t strength);
  // The person detail: persons first … last of one generation block of `house`, by sex only,
  // with repeat records named from their spouse's relation and the present taken as Today.
  void showBlock(int32_t house, int32_t first, int32_t last);
  // While a run rewrites the sample the window (which a run closes) holds no person, no scores and
  // no command, and its caption says "作成中"; afterwards it shows the selected house of the new
  // sample when it is open, and otherwise when the main window's commands next show it.
  void followSample(const SampleState& state);

  // The flag buttons.
  void Button1Click();  // "未来予想"
  void Button2Click();  // "男のみ"
  void Button3Click();  // "女のみ"
  void Button4Click();  // "両方"
  void Button5Click();  // "家族のみ" / "家族外も"

  // The display flags, kept while the program runs.
  bool futureHidden() const { return FutureHidden; }
  bool showMale() const { return ShowMale; }
  bool showFemale() const { return ShowFemale; }
  bool familyOnly() const { return FamilyOnly; }

  // Controls, by their names in the window's design.
  QWidget* TopPanel;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label101;
  QLabel* Label102;
  QLabel* Label103;
  QPushButton* All;
  StringGrid* StringGrid1;

 private:
  void FormCreate();
  // Underlines the cells that tell of a person who came from or went to another house.
  void StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row);
  // Writes the composed row of person k (first person of its block s) into grid row q.
  void writeRow(int q, int32_t k, int32_t s, duz::TDateTime now, bool detail);
  // Sets the row count after q − 1 persons were written.
  void finishRows(int q, bool fixHeading);

  const duz::Sample sample_;
  duz::Clock& clock_;
  std::function<int32_t()> selectedHouse_;

  bool FutureHidden = true;
  bool ShowMale = true;
  bool ShowFemale = true;
  bool FamilyOnly = false;
};

}  // namespace duz::views
