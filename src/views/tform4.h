// The house record window: the persons of one house, one per row, as a temple's house record
// lists them, and the persons of one generation block on request.
//
// Stand-in until the window itself is built: it keeps what it is given in its controls (the score
// labels, and in the record grid the index of the first person of a house, or the indices of a
// block's persons), so that the main window's wiring can be tried against it.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "population/store.h"
#include "views/stringgrid.h"

namespace duz::views {

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  TForm4(duz::Store& store, duz::Clock& clock, QWidget* parent = nullptr);

  // Where AllClick reads the house: the house index in column 0 of the house list's current row
  // (0: none).
  void setSelectedHouse(std::function<int32_t()> source);
  // The whole house record of house.
  void All_disp(int32_t house);
  // All_disp of the house selected in the house list.
  void AllClick();
  // The three score labels.
  void setScores(int32_t intellect, int32_t wealth, int32_t strength);
  // Persons first … last of one block of house.
  void showBlock(int32_t house, int32_t first, int32_t last);

  // Controls, by their names in the window's design.
  QLabel* Label101;
  QLabel* Label102;
  QLabel* Label103;
  StringGrid* StringGrid1;

 private:
  duz::Store& store_;
  duz::Clock& clock_;
  std::function<int32_t()> selectedHouse_;
};

}  // namespace duz::views
