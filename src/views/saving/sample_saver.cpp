#include "views/saving/sample_saver.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>

#include "export/gedcom_export.h"
#include "export/sqlite_export.h"
#include "views/messages/messages.h"

namespace duz::views {
namespace {

std::filesystem::path path_of(const QString& s) { return std::filesystem::path(s.toStdString()); }

const QString kTitle = QStringLiteral("サンプル保存");

}  // namespace

SampleSaver::SampleSaver(const duz::Store& store, SampleState& state, QWidget* window)
    : QObject(window), store_(store), state_(state), window_(window) {}

// Made on the first save, so that the program's windows at start are only its own.
QProgressDialog* SampleSaver::progressDialog() {
  if (progress_) return progress_;
  progress_ = new QProgressDialog(window_);
  progress_->setObjectName(QStringLiteral("SaveProgress"));
  progress_->setWindowTitle(kTitle);
  progress_->setCancelButton(nullptr);
  progress_->setWindowModality(Qt::NonModal);
  progress_->setMinimumDuration(0);
  progress_->setRange(0, 1000);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->reset();
  progress_->hide();
  return progress_;
}

SampleSaver::~SampleSaver() {
  // The store outlives the saver; the worker may not outlive it.
  if (worker_ != nullptr) worker_->wait();
}

void SampleSaver::fail(const QString& text) {
  if (showError) showError(kTitle, text);
  else QMessageBox::critical(window_, kTitle, text);
}

void SampleSaver::chooseAndSave(Format format) {
  if (!state_.idle()) return;
  // The database's file dialog asks itself before a file is replaced.
  const QString target =
      format == Format::Csv
          ? QFileDialog::getExistingDirectory(window_, QStringLiteral("persons.csv と houses.csv を保存するフォルダ"))
          : QFileDialog::getSaveFileName(window_, QStringLiteral("データベースの保存先"), QStringLiteral("sample.db"),
                                         QStringLiteral("SQLite データベース (*.db *.sqlite);;すべてのファイル (*)"));
  if (target.isEmpty()) return;
  if (format == Format::Csv && !mayReplaceCsvPair(target)) return;
  save(format, target);
}

bool SampleSaver::mayReplaceCsvPair(const QString& folder) {
  const QDir dir(folder);
  QStringList present;
  for (const QString& name : {QStringLiteral("persons.csv"), QStringLiteral("houses.csv")}) {
    if (dir.exists(name)) present << name;
  }
  if (present.isEmpty()) return true;
  const QString text = QStringLiteral("フォルダ %1 には %2 がすでにあります。\n置き換えますか？")
                           .arg(QDir::toNativeSeparators(folder), present.join(QStringLiteral(" と ")));
  return QMessageBox::question(window_, kTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool SampleSaver::save(Format format, const QString& target) {
  if (!state_.idle()) return false;
  permille_ = 0;
  progressDialog()->setLabelText(format == Format::Csv ? QStringLiteral("CSV ファイルを保存しています: %1").arg(target)
                                                : QStringLiteral("データベースを保存しています: %1").arg(target));
  // The CSV writer does not tell how far it is: the bar then only shows that work goes on.
  progress_->setRange(0, format == Format::Csv ? 0 : 1000);
  progress_->setValue(0);
  progress_->show();

  target_ = target;
  format_ = format;
  const std::filesystem::path path = path_of(target);
  const duz::Store& store = store_;
  std::atomic<int>& permille = permille_;
  auto result = std::make_shared<duz::WriteResult>();
  worker_ = QThread::create([format, path, &store, &permille, result] {
    if (format == Format::Csv) {
      *result = duz::write_sample_csv(store, path);
    } else {
      *result = duz::write_sample_sqlite(store, path, [&permille](int64_t done, int64_t total) {
        permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
      });
    }
  });
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  connect(timer, &QTimer::timeout, this, [this] {
    if (progress_->maximum() > 0) progress_->setValue(permille_);
  });
  connect(worker_, &QThread::finished, this, [this, timer, result] {
    timer->stop();
    timer->deleteLater();
    workerDone(*result);
  });
  timer->start();
  state_.set(SampleState::State::Saving);
  worker_->start();
  return true;
}

void SampleSaver::workerDone(const duz::WriteResult& result) {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  progress_->reset();
  progress_->hide();
  const QString message = QString::fromStdString(result.message);
  if (result.ok) {
    show_saved(window_, format_ == Format::Csv ? QStringLiteral("%1 の persons.csv と houses.csv").arg(target_) : target_);
  } else {
    fail(write_failure_text(result, target_, format_ == Format::Csv ? Written::folder : Written::file));
  }
  Q_EMIT finished(result.ok, message);
  state_.set(SampleState::State::Idle);
}

void SampleSaver::chooseAndSaveLine(int32_t house, const QString& address1, const QString& temple) {
  const QString file = QFileDialog::getSaveFileName(window_, QStringLiteral("家系の GEDCOM ファイル"),
                                                    QStringLiteral("line%1.ged").arg(house),
                                                    QStringLiteral("GEDCOM (*.ged);;すべてのファイル (*)"));
  if (!file.isEmpty()) saveLine(house, address1, temple, file);
}

bool SampleSaver::saveLine(int32_t house, const QString& address1, const QString& temple, const QString& file) {
  duz::GedcomOptions options;
  options.address1 = address1.toStdString();
  options.temple = temple.toStdString();
  const duz::WriteResult r = duz::write_line_gedcom(store_, house, path_of(file), options);
  if (r.ok) show_saved(window_, file);
  else fail(write_failure_text(r, file));
  return r.ok;
}

}  // namespace duz::views
