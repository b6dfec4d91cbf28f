// The death-register window: one row of tall cells, each written vertically in a brush-script
// face the way a temple's register is written. It opens empty: nothing fills the register yet, and
// its two order buttons only switch the order flag the main window holds.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <cstdint>

#include "views/stringgrid.h"

namespace duz::views {

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // order: the register's order flag (1 in order of death, 0 grouped by house), which outlives
  // the window.
  explicit TForm2(std::uint8_t& order, QWidget* parent = nullptr);

  // The register command of the main window: shows the window and brings it forward.
  void showRegister();

  void FormCreate();
  void StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row, const CellState& state);
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // The pixel size of the grid's characters in row r: 20 points in row 7, 14 in the others.
  static int rowFontPixels(int r);

  // Controls, by their names in the window's design.
  QWidget* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
  QProgressBar* ProgressBar1;
  QPushButton* Button3;
  QLabel* Label17;
  QLabel* Label27;
  StringGrid* StringGrid1;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutControls();

  std::uint8_t& order_;
};

}  // namespace duz::views
