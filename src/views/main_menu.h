// The main window's menu: the sample saved for other software (the CSV pair, a database, the
// selected line as GEDCOM), its statistics as charts, and the program's version. Saving the whole
// sample runs on a worker thread; while it does, every command that would change the sample is off.
#pragma once

#include <QMenuBar>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "population/store.h"

class QAction;

namespace duz::views {

class SampleSaver;
class StatisticsWindow;

class MainMenu : public QObject {
  Q_OBJECT
 public:
  // What the menu needs of the main window.
  struct Window {
    QWidget* widget;                          // the parent of dialogs and windows
    std::function<int32_t()> selectedHouse;   // the house in column 0 of the list's current row
    std::function<QString()> address1;        // the first address line every house shares
    std::function<bool()> runInProgress;
    std::function<std::vector<QWidget*>()> sampleCommands;  // off while the sample is saved
  };

  MainMenu(const duz::Store& store, Window window, QMenuBar* bar);
  ~MainMenu() override;

  // Whether the whole sample is being saved (the store must not change meanwhile).
  bool saving() const;
  SampleSaver& saver() { return *saver_; }
  StatisticsWindow* statistics() const { return statistics_; }
  // The version line of the About box.
  static QString versionText();

  void showStatistics();
  void showAbout();

 private:
  // The menu's commands need a finished sample and an idle window.
  void updateActions();

  const duz::Store& store_;
  Window window_;
  SampleSaver* saver_;
  StatisticsWindow* statistics_ = nullptr;
  std::vector<QAction*> sampleActions_;
};

}  // namespace duz::views
