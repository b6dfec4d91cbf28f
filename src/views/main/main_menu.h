// The main window's menu: the sample saved for other software (the CSV pair, a database, the
// selected line as GEDCOM), its statistics as charts, and the program's version. Saving the whole
// sample runs on a worker thread; while it does, every command that would change the sample is off.
#pragma once

#include <QMenuBar>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "population/sample.h"

class QAction;

namespace duz::views {

class SampleSaver;
class SampleState;
class SampleWorker;
class StatisticsWindow;

// What the menu needs of the main window. The window implements it.
class MenuWindow {
 public:
  virtual ~MenuWindow() = default;
  // The parent of the menu's dialogs and windows.
  virtual QWidget* dialogParent() = 0;
  // The house in column 0 of the house list's current row (0: none).
  virtual int32_t selectedHouse() const = 0;
  // The first address line every house shares.
  virtual QString address1() const = 0;
  // The temple's name ("寺院名").
  virtual QString templeName() const = 0;
  // The commands that would change the sample: off while it is saved.
  virtual std::vector<QWidget*> sampleCommands() const = 0;
};

class MainMenu : public QObject {
  Q_OBJECT
 public:
  // The menu's commands need a finished sample and an idle sample state; the saves and the
  // statistics are made by `worker`.
  MainMenu(const duz::Sample& sample, MenuWindow& window, SampleWorker& worker, QMenuBar* bar);
  ~MainMenu() override;

  SampleSaver& saver() { return *saver_; }
  StatisticsWindow* statistics() const { return statistics_; }
  // The version line of the About box.
  static QString versionText();

  // Opens the statistics window, its figures computed on the worker thread.
  void showStatistics();
  void showAbout();

 private:
  void updateActions();
  void stateChanged();
  // Computes the statistics on the worker thread and shows them in the window.
  void computeStatistics();

  const duz::Sample sample_;
  MenuWindow& window_;
  SampleWorker& worker_;
  const SampleState& state_;
  SampleSaver* saver_;
  StatisticsWindow* statistics_ = nullptr;
  std::vector<QAction*> sampleActions_;
  bool commandsOff_ = false;  // the window's sample commands turned off for a save
};

}  // namespace duz::views
