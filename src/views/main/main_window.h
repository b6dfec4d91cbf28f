// The main window: parameter boxes, command buttons, the house list and the member grid. It is
// created first, reads the dictionaries and prepares the store for the first run. The window only
// builds its controls and wires them: the run controller runs the create-sample operation, the
// house browser shows the sample, the menu saves it, the chart link sends it. Each of them reaches
// the window through the small interface it declares (RunWindow, BrowserWindow, MenuWindow,
// duz::ChartWindow), which the window implements privately, and asks the one SampleState whether
// the sample is in use.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "chartlink/chart_link.h"
#include "platform/clock.h"
#include "population/dictionaries.h"
#include "population/settings.h"
#include "views/main/house_browser.h"
#include "views/main/main_menu.h"
#include "views/main/run_controller.h"
#include "views/main/sample_state.h"
#include "views/saving/sample_worker.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace duz {
class Store;
}  // namespace duz

namespace duz::views {

class ChartEndpoint;
class StringGrid;
class SurvivingHouseModel;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class Tform_bunnke;

struct StartOptions {
  // The folder that holds "俗名" and "戒名"; empty: the program's own folder.
  QString dictDir;
  // Shows an error to the user; empty: a critical message box. Tests capture the text here.
  std::function<void(const QString& title, const QString& text)> showError;
};

class TForm1 : public QMainWindow,
               private RunWindow,
               private BrowserWindow,
               private MenuWindow,
               private duz::ChartWindow {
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
  // Whether the sample is in use, for every part of the program.
  const SampleState& sampleState() const { return sampleState_; }
  // The thread that reads the sample for the windows: listings, statistics, files.
  SampleWorker& worker() { return worker_; }
  RunController& run() { return *run_; }
  HouseBrowser& browser() { return *browser_; }
  // The link with the chart program: its title, its requests and the "分家CAD" command.
  ChartEndpoint& chartLink() { return *chart_; }
  // The menu: saving the sample, its statistics, the version.
  MainMenu& mainMenu() { return *menu_; }

  // The texts of every settings box: this window's Edit1 and Edit2 and the detail-settings
  // dialog's fifteen (left empty while no dialog is attached). writeBoxTexts puts texts back.
  duz::BoxTexts collectBoxTexts() const override;
  void writeBoxTexts(const duz::BoxTexts& texts) override;

  // Whether FormCreate read every dictionary; when not, the create-sample button stays disabled.
  bool dictionariesLoaded() const { return loadResult_.ok; }
  const duz::LoadResult& loadResult() const { return loadResult_; }
  // The death register's order: 1 in order of death, 0 grouped by house.
  std::uint8_t& deathRegisterOrder() { return deathRegisterOrder_; }

  // Window events.
  void FormCreate();
  void FormResize();
  void Button4Click();
  // The click on "ｻﾝﾌﾟﾙ作成": the whole create-sample operation.
  void Button2Click();
  // A surviving house chosen or typed in the "存続家" list: its row in the house list.
  void ComboBox1Change();
  // "分家図": the branch-house chart of the selected house's line.
  void bunnke_zuClick();
  // "過去帳": the death-register window.
  void kakochouClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // RunWindow
  std::vector<QWidget*> stageCommands() const override;
  QWidget* chartCommand() const override;
  QWidget* settingsCommand() const override;
  QWidget* createCommand() const override;
  void setCreateCaption(const QString& text) override;
  QProgressBar* runProgressBar() const override;
  QProgressBar* listProgressBar() const override;  // also BrowserWindow's
  void hideRecordWindow() override;
  void repaintBusyState() override;
  void showResults(const duz::SurvivalCount& survival) override;
  void showSurvivors(const duz::SurvivalCount& survival) override;

  // BrowserWindow
  StringGrid* houseList() const override;
  StringGrid* memberGrid() const override;
  void setMemberCaption(const QString& text) override;
  QString address1() const override;  // also MenuWindow's
  QString templeName() const override;
  QWidget* showAllCommand() const override;

  // MenuWindow
  QWidget* dialogParent() override;
  int32_t selectedHouse() const override;
  std::vector<QWidget*> sampleCommands() const override;

  // duz::ChartWindow
  int32_t row_count() const override;
  int32_t current_row() const override;
  void set_current_row(int32_t row) override;
  std::string house_text(int32_t row) const override;
  bool run_create_sample() override;
  bool sample_in_use() const override;
  void repaint_list() override;
  void set_busy_cursor(bool busy) override;
  void beep() override;
  void show_too_large() override;
  void show_status(const std::string& text) override;

  void buildControls();
  void buildTopPanel(QWidget* central);
  void buildListPanel(QWidget* central);
  void buildBottomPanel(QWidget* central);
  QLineEdit* mainBox(const char* name) const;
  // The box of setting i (in the order of duz::Box), on this window or on the dialog.
  QLineEdit* settingsBox(std::size_t i) const;
  void showError(const QString& text);

  duz::Store& store_;
  duz::Clock& clock_;
  StartOptions options_;
  // Before the parts that ask it, so that it outlives them.
  SampleState sampleState_;
  SampleWorker worker_{sampleState_};
  duz::LoadResult loadResult_;
  QString ExeDir;  // the program's folder, ending in "/"
  std::uint8_t deathRegisterOrder_ = 0;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
  Tform_bunnke* bunnke_ = nullptr;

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
  QPushButton* bunnke_zu;
  QPushButton* kakochou;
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

  SurvivingHouseModel* survivors_ = nullptr;
  std::unique_ptr<RunController> run_;
  std::unique_ptr<HouseBrowser> browser_;
  ChartEndpoint* chart_ = nullptr;
  MainMenu* menu_ = nullptr;
  // "データ量が多すぎます", made when first needed.
  QMessageBox* tooLarge_ = nullptr;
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
