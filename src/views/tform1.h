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

#include "generation/run.h"
#include "platform/clock.h"
#include "population/dictionaries.h"
#include "generation/host.h"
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

// What a run asks of the windows: the busy state of the main window, the progress bar and the
// popup with its counters, the results at the end of a branch stage, the memory-full caption with
// its beep, and keeping the windows alive between the persons of the branch stage.
class GuiRunHost final : public duz::RunHost {
 public:
  explicit GuiRunHost(TForm1& form) : form_(form) {}
  void table_full() override;
  void beep() override;
  // Processes pending events, but at most every few milliseconds: the branch stage calls this
  // before every person, far more often than the screen needs.
  void yield() override;
  void progress(int position) override;
  void progress_counters(int houses, int persons) override;
  void settings_in_effect(const duz::BoxTexts& boxes) override;
  void stage_starts() override;
  void branch_stage_starts() override;
  void stage_ended(bool restore_caption) override;
  void results_ready(const duz::SurvivalCount& survival) override;
  void run_window_closes() override;

  // The least time between two passes of the event loop in yield: short enough for the popup's
  // buttons to answer at once, long enough that the stage spends its time on persons.
  static constexpr std::int64_t kDefaultYieldIntervalMs = 15;
  // 0 passes on every call (tests that act between particular persons).
  void setYieldInterval(std::int64_t ms) { yieldIntervalMs_ = ms; }

 private:
  TForm1& form_;
  QElapsedTimer sinceYield_;
  std::int64_t yieldIntervalMs_ = kDefaultYieldIntervalMs;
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
  GuiRunHost& runHost() { return runHost_; }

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
  // The click on "ｻﾝﾌﾟﾙ作成": the whole create-sample operation. Ignored while a run is going on
  // (the branch stage lets events through, a second run must not start inside it).
  void Button2Click();
  // A surviving house chosen or typed in the "存続家" list: its row in the house list.
  void ComboBox1Change();

  // The busy state of a stage: the commands off, the hourglass, the progress bar shown.
  void st_bunnke();
  // The popup's resume: the busy state again and the branch stage on from where it paused.
  void resumeBranchStage();
  // The screen cursor over every window of the program: the arrow is the normal one (no
  // override), any other shape replaces the override this window holds. At most one override
  // is ever held, so no sequence of calls can leave the cursor stuck.
  void setScreenCursor(Qt::CursorShape shape);

  // What the last run (or resumed stage) came to.
  const duz::RunOutcome& lastOutcome() const { return outcome_; }
  // Whether a run or a resumed branch stage is going on.
  bool runInProgress() const { return running_; }

  // Fills the house list and the member grid from the store at the end of every branch stage,
  // before the house list takes the focus and its row 1 is selected. Not set until the house
  // list is built on the store; the run then leaves the list as it was.
  std::function<void()> fillHouseList;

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
  // Closing the window during a branch stage stops the stage, so that the program can end.
  void closeEvent(QCloseEvent* event) override;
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
  duz::RunOutcome outcome_;
  bool running_ = false;
  bool cursorOverridden_ = false;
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
