/*
 * Builds the menu bar and connects its items to the saver, the statistics window and the About
 * box. Items that need the sample are collected as they are added, and one routine turns them on
 * or off together from the house count, the run state and the saver's busy state. It runs at
 * construction, when the file or view menu opens, and when the saver's busy state changes.
 */
#include "views/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include "version.h"
#include "views/sample_saver.h"
#include "views/statistics_window.h"

namespace duz::views {

// The saver's widget comes from window_, since the parameter has been moved from; this needs
// window_ declared before saver_.
MainMenu::MainMenu(const duz::Store& store, Window window, QMenuBar* bar)
    : QObject(bar), store_(store), window_(std::move(window)), saver_(new SampleSaver(store, window_.widget)) {
  saver_->setParent(this);
  QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
  auto add = [&](QMenu* menu, const char* text, auto slot) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    connect(a, &QAction::triggered, this, slot);
    sampleActions_.push_back(a);
    return a;
  };
  QAction* csv = add(file, "サンプルをCSVで保存...", [this] { saver_->chooseAndSave(SampleSaver::Format::Csv); });
  csv->setObjectName(QStringLiteral("saveCsv"));
  QAction* db = add(file, "DB保存...", [this] { saver_->chooseAndSave(SampleSaver::Format::Sqlite); });
  db->setObjectName(QStringLiteral("saveSqlite"));
  QAction* ged = add(file, "選択した家系をGEDCOMで保存...", [this] {
    // A house number of 0 or less means there is no line to save, and the command does nothing.
    if (const int32_t h = window_.selectedHouse(); h > 0) saver_->chooseAndSaveLine(h, window_.address1());
  });
  ged->setObjectName(QStringLiteral("saveGedcom"));
  QMenu* view = bar->addMenu(QStringLiteral("表示(&V)"));
  add(view, "統計グラフ...", [this] { showStatistics(); })->setObjectName(QStringLiteral("showStatistics"));
  QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
  // Added without the helper, so it stays enabled during a run or a save.
  QAction* about = help->addAction(QStringLiteral("duzavuru について..."));
  about->setObjectName(QStringLiteral("about"));
  connect(about, &QAction::triggered, this, &MainMenu::showAbout);

  // No signal here reports a new house count or run state, so both are read afresh just before the
  // menu shows.
  for (QMenu* m : {file, view}) connect(m, &QMenu::aboutToShow, this, &MainMenu::updateActions);
  connect(saver_, &SampleSaver::busyChanged, this, [this](bool busy) {
    for (QWidget* w : window_.sampleCommands()) w->setEnabled(!busy);
    updateActions();
  });
  updateActions();
}

MainMenu::~MainMenu() = default;

bool MainMenu::saving() const { return saver_->busy(); }

void MainMenu::updateActions() {
  const bool idle = store_.HouseCount > 0 && !window_.runInProgress() && !saver_->busy();
  for (QAction* a : sampleActions_) a->setEnabled(idle);
}

void MainMenu::showStatistics() {
  if (window_.runInProgress()) return;
  // Made at the first request and kept; later requests hand the same window the store again.
  if (!statistics_) statistics_ = new StatisticsWindow(window_.widget);
  statistics_->showSample(store_);
  statistics_->show();
  statistics_->raise();
  statistics_->activateWindow();
}

QString MainMenu::versionText() { return QStringLiteral("duzavuru %1").arg(QString::fromUtf8(duz::kVersion)); }

void MainMenu::showAbout() {
  QMessageBox::about(window_.widget, QStringLiteral("duzavuru について"),
                     versionText() + QStringLiteral("\n檀家サンプルデータ作成プログラム"));
}

}  // namespace duz::views
