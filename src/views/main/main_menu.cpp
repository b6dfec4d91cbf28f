/*
 * Builds the menu bar's entries and ties their availability to the shared sample state. Entries
 * that need a sample are collected in one list, which is switched as a whole when the state
 * changes or a menu is about to open. Saves go to the saver, while statistics are computed as a
 * worker job whose result lands in a window created on first use. During a save the main window's
 * own commands are turned off as well.
 */
#include "views/main/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <memory>

#include "population/sample.h"
#include "version.h"
#include "views/grid/window_placement.h"
#include "views/main/sample_state.h"
#include "views/saving/sample_saver.h"
#include "views/saving/sample_worker.h"
#include "views/statistics/statistics_window.h"

namespace duz::views {

MainMenu::MainMenu(const duz::Sample& sample, MenuWindow& window, SampleWorker& worker, QMenuBar* bar)
    : QObject(bar),
      sample_(sample),
      window_(window),
      worker_(worker),
      state_(worker.state()),
      saver_(new SampleSaver(sample, worker, window.dialogParent())) {
  // Hands ownership to the menu, so the raw pointer needs no delete.
  saver_->setParent(this);
  QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
  auto add = [&](QMenu* menu, const char* text, auto slot) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    connect(a, &QAction::triggered, this, slot);
    // Being in this list is what makes an entry follow updateActions; the About entry is added
    // without this helper and stays enabled.
    sampleActions_.push_back(a);
    return a;
  };
  QAction* csv = add(file, "サンプルをCSVで保存...", [this] { saver_->chooseAndSave(SampleSaver::Format::Csv); });
  csv->setObjectName(QStringLiteral("saveCsv"));
  QAction* db = add(file, "DB保存...", [this] { saver_->chooseAndSave(SampleSaver::Format::Sqlite); });
  db->setObjectName(QStringLiteral("saveSqlite"));
  QAction* ged = add(file, "選択した家系をGEDCOMで保存...", [this] {
    if (const int32_t h = window_.selectedHouse(); h > 0) saver_->chooseAndSaveLine(h, window_.address1(), window_.templeName());
  });
  ged->setObjectName(QStringLiteral("saveGedcom"));
  QMenu* view = bar->addMenu(QStringLiteral("表示(&V)"));
  add(view, "統計グラフ...", [this] { showStatistics(); })->setObjectName(QStringLiteral("showStatistics"));
  QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
  QAction* about = help->addAction(QStringLiteral("duzavuru について..."));
  about->setObjectName(QStringLiteral("about"));
  connect(about, &QAction::triggered, this, &MainMenu::showAbout);

  for (QMenu* m : {file, view}) connect(m, &QMenu::aboutToShow, this, &MainMenu::updateActions);
  connect(&state_, &SampleState::changed, this, &MainMenu::stateChanged);
  updateActions();
}

MainMenu::~MainMenu() = default;

void MainMenu::stateChanged() {
  // Acts only on entering or leaving a save. Other state changes leave the window's commands
  // alone, so whatever enabled or disabled them for another reason is not overridden.
  if (const bool saving = state_.state() == SampleState::State::Saving; saving != commandsOff_) {
    commandsOff_ = saving;
    for (QWidget* w : window_.sampleCommands()) w->setEnabled(!saving);
  }
  updateActions();
}

void MainMenu::updateActions() {
  const bool usable = sample_.HouseCount > 0 && state_.idle();
  for (QAction* a : sampleActions_) a->setEnabled(usable);
}

void MainMenu::showStatistics() {
  // This method is public, so it checks the state itself and does not rely on the menu entry being
  // disabled.
  if (!state_.idle()) return;
  // The window is kept for later openings, and the callbacks are registered only here so that
  // reopening does not add them again.
  if (!statistics_) {
    statistics_ = new StatisticsWindow(window_.dialogParent());
    // Left open, it follows the runs: empty while one rewrites the sample, the new sample's
    // figures (and its present day) when it stops; a hidden one is recomputed when next shown.
    follow_sample(
        state_, statistics_, [this] { statistics_->showRewriting(); },
        [this] {
          if (statistics_->isVisible()) computeStatistics();
        });
  }
  computeStatistics();
  bring_forward(*statistics_);
}

// Needs statistics_ to exist already. The result is shared by the two callbacks: work fills it,
// then done moves it into the window. The job reads sample_ by reference, so this menu must
// outlive the work.
void MainMenu::computeStatistics() {
  statistics_->showComputing();
  auto stats = std::make_shared<duz::SampleStatistics>();
  SampleWorker::Job job;
  job.phase = QStringLiteral("統計を集計しています");
  job.work = [stats, &sample = sample_](const SampleWorker::Progress&) { *stats = duz::sample_statistics(sample); };
  job.done = [this, stats] { statistics_->showStatistics(std::move(*stats), sample_); };
  job.context = statistics_;
  job.bar = statistics_->progressBar();
  worker_.start(std::move(job));
}

QString MainMenu::versionText() { return QStringLiteral("duzavuru %1").arg(QString::fromUtf8(duz::kVersion)); }

void MainMenu::showAbout() {
  QMessageBox::about(window_.dialogParent(), QStringLiteral("duzavuru について"),
                     versionText() + QStringLiteral("\n檀家サンプルデータ作成プログラム"));
}

}  // namespace duz::views
