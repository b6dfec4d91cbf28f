// The house record window: the persons of one house, one per row, as a temple's house record
// lists them, and the persons of one generation block on request.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "population/store.h"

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

  // What the window was last given, until its record grid exists.
  int32_t shownHouse() const { return shownHouse_; }
  int32_t blockFirst() const { return blockFirst_; }
  int32_t blockLast() const { return blockLast_; }
  int32_t intellect() const { return intellect_; }
  int32_t wealth() const { return wealth_; }
  int32_t strength() const { return strength_; }

 private:
  duz::Store& store_;
  duz::Clock& clock_;
  std::function<int32_t()> selectedHouse_;
  int32_t shownHouse_ = 0;
  int32_t blockFirst_ = 0;
  int32_t blockLast_ = 0;
  int32_t intellect_ = 0;
  int32_t wealth_ = 0;
  int32_t strength_ = 0;
};

}  // namespace duz::views
