// The main window: parameter boxes, command buttons, the house list and the member grid. It is
// created first, reads the dictionaries and prepares the store for the first run.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "population/dictionaries.h"
#include "population/host.h"
#include "population/settings.h"
#include "population/store.h"
#include "views/stringgrid.h"

namespace duz::views {

class TForm2;
class TForm3;
class TForm4;
class TForm5;
class Tform_bunnke;
class TForm1;

struct StartOptions {
  // The folder that holds "俗名" and "戒名"; empty: the program's own folder.
  QString dictDir;
  // Shows an error to the user; empty: a critical message box. Tests capture the text here.
  std::function<void(const QString& title, const QString& text)> showError;
};

// What a run asks of the windows: the memory-full caption with its beep, a beep alone, and keeping
// the windows alive between the persons of the branch stage.
class GuiRunHost final : public duz::RunHost {
 public:
  explicit GuiRunHost(TForm1& form) : form_(form) {}
  void table_full() override;
  void beep() override;
  // Processes pending events, but at most every few milliseconds: the branch stage calls this
  // before every person, far more often than the screen needs.
  void yield() override;

 private:
  TForm1& form_;
  QElapsedTimer sinceYield_;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window and runs FormCreate. store and clock outlive the window.
  TForm1(duz::Store& store, duz::Clock& clock, StartOptions options = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // The windows created after this one, which the main window's operations reach.
  void attach(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5, Tform_bunnke* bunnke);
  TForm2* form2() const { return form2_; }
  TForm3* form3() const { return form3_; }
  TForm4* form4() const { return form4_; }
  TForm5* form5() const { return form5_; }
  Tform_bunnke* formBunnke() const { return bunnke_; }

  duz::Store& store() { return store_; }
  duz::Clock& clock() { return clock_; }
  duz::RunHost& runHost() { return runHost_; }

  // The texts of every settings box: this window's Edit1 and Edit2 and the detail-settings
  // dialog's fifteen (left empty while no dialog is attached). writeBoxTexts puts texts back.
  duz::BoxTexts collectBoxTexts() const;
  void writeBoxTexts(const duz::BoxTexts& texts);

  // Whether FormCreate read every dictionary; when not, the create-sample button stays disabled.
  bool dictionariesLoaded() const { return loadResult_.ok; }
  const duz::LoadResult& loadResult() const { return loadResult_; }

  // Window events.
  void FormCreate();
  void FormResize();
  void Button4Click();

  // The program file and its folder (ending in "/"), fixed at creation.
  QString ExePath;
  QString ExeDir;
  // The death register's order: 1 in order of death, 0 grouped by house.
  std::uint8_t DeathRegisterOrder = 0;
  // Line buffers of the dictionary reading and the chart link.
  QStringList Memo1, Memo2, Memouke;

  // Controls, by their names in the window's design.
  QWidget* TopPanel;
  QWidget* ListPanel;
  QWidget* MemberPanel;
  QWidget* BottomPanel;
  QPushButton* Button6;
  QPushButton* sousinn_cad;
  QPushButton* syousai;
  QPushButton* Button1;
  QPushButton* Button5;
  QPushButton* Button3;
  QLineEdit* Edit5;
  QLineEdit* Edit7;
  QLabel* Label8;
  QComboBox* ComboBox1;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label10;
  QLabel* Label11;
  StringGrid* StringGrid2;
  QLabel* Label5;
  StringGrid* StringGrid1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button4;
  QLineEdit* jyuusyo1;
  QLineEdit* Edit3;
  QStatusBar* StatusBar1;
  QStatusBar* StatusBar2;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  QLineEdit* mainBox(const char* name) const;
  // The box of setting i (in the order of duz::Box), on this window or on the dialog.
  QLineEdit* settingsBox(std::size_t i) const;
  void showError(const QString& text);

  duz::Store& store_;
  duz::Clock& clock_;
  StartOptions options_;
  duz::LoadResult loadResult_;
  GuiRunHost runHost_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
  Tform_bunnke* bunnke_ = nullptr;
};

// The program's windows, created in the program's order; only the main window is shown by the
// caller. The main window owns the others.
struct AppWindows {
  std::unique_ptr<TForm1> form1;
  TForm2* form2 = nullptr;
  TForm3* form3 = nullptr;
  TForm4* form4 = nullptr;
  TForm5* form5 = nullptr;
  Tform_bunnke* bunnke = nullptr;
};
AppWindows create_windows(duz::Store& store, duz::Clock& clock, StartOptions options = {});

}  // namespace duz::views
