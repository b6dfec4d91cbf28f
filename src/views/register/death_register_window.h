// The death-register window: one column of tall cells per person entered in the register, each
// written vertically in a brush-script face the way a temple's register is written, in the order of
// the order flag the main window holds; with the register's CSV file and the year's memorial
// services.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "population/sample.h"
#include "views/grid/string_grid.h"
#include "views/register/register_model.h"

namespace duz::views {

class MemorialWindow;
class SampleWorker;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // order: the register's order flag (1 in order of death, 0 grouped by house), which outlives
  // the window.
  TForm2(const duz::Sample& sample, std::uint8_t& order, QWidget* parent = nullptr);

  // The register command of the main window: shows the window, brings it forward and fills the
  // register from the sample as it is, in the flag's order.
  void showRegister();
  // While a run rewrites the sample the register and its memorial window hold no person and say
  // "作成中"; when it stops, the one shown is refilled from the new sample, one hidden when it is
  // next shown. The register is listed, sorted and saved by `worker` (without one, at once):
  // meanwhile the window says "作成中" and its bar moves.
  void followSample(SampleWorker& worker);
  // The register is being listed or sorted.
  bool listing() const { return listing_; }
  // Where the memorial window reads the address line every house shares; the dialogs of saving.
  void setAddress1(std::function<QString()> address1) { address1_ = std::move(address1); }
  void setSaveHooks(SaveHooks hooks) { hooks_ = std::move(hooks); }
  const RegisterModel& registerModel() const { return *register_; }
  // "年忌法要": the memorial services of a year, from the register.
  void Button4Click();
  MemorialWindow* memorialWindow() const { return memorial_; }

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
  QPushButton* Button4;
  QLabel* Label17;
  QLabel* Label27;
  StringGrid* StringGrid1;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutControls();
  // Fills the grid from the register in the flag's order, listed by the worker.
  void fillRegister();
  // The grid and its count show the register held.
  void showFilled();
  // Sorts the register held into the flag's order with the worker.
  void reorder();
  // Lists the register with `list` on the worker thread, the window busy meanwhile; the persons
  // listed are in `order`.
  void listInWorker(const QString& phase, duz::RegisterOrder order, std::function<std::vector<int32_t>()> list);
  // The order and save buttons on or off.
  void enableCommands(bool on);
  // The register emptied while a run rewrites the sample.
  void showRewriting();
  void sampleRewritten();

  std::uint8_t& order_;
  const duz::Sample sample_;
  RegisterModel* register_;
  bool stale_ = true;
  bool rewriting_ = false;  // a run is rewriting the sample: nothing is read from it
  bool listing_ = false;    // the worker lists or sorts the register
  SampleWorker* worker_ = nullptr;
  std::function<QString()> address1_;
  SaveHooks hooks_ = desktop_save_hooks();
  MemorialWindow* memorial_ = nullptr;
};

}  // namespace duz::views
