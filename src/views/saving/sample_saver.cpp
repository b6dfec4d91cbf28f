/*
 * Saves the whole sample, or the line of one house, to files while the windows stay usable. The
 * choosing methods ask for a place and pass it to save or saveLine, which pack the write into a
 * function and hand it to writeInWorker. That shows the one shared progress dialog and starts a
 * job on the sample worker. The function then runs on the worker thread, and its result comes back
 * to the UI thread, where the dialog is hidden, the outcome told and the matching signal emitted.
 * One save runs at a time: a request made while the sample is not idle is refused.
 */
#include "views/saving/sample_saver.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <filesystem>
#include <memory>

#include "export/gedcom_export.h"
#include "export/sqlite_export.h"
#include "views/messages/messages.h"

namespace duz::views {
namespace {

std::filesystem::path path_of(const QString& s) { return std::filesystem::path(s.toStdString()); }

const QString kTitle = QStringLiteral("サンプル保存");

}  // namespace

// The window is also the QObject parent, so the saver is deleted with it. The worker is held by
// reference and has to outlive the saver.
SampleSaver::SampleSaver(const duz::Sample& sample, SampleWorker& worker, QWidget* window)
    : QObject(window), sample_(sample), worker_(worker), window_(window) {}

// Made on the first save, so that the program's windows at start are only its own.
QProgressDialog* SampleSaver::progressDialog() {
  if (progress_) return progress_;
  progress_ = new QProgressDialog(window_);
  progress_->setObjectName(QStringLiteral("SaveProgress"));
  progress_->setWindowTitle(kTitle);
  // Nothing here can stop a write once it has begun, so no button offers it.
  progress_->setCancelButton(nullptr);
  progress_->setWindowModality(Qt::NonModal);
  progress_->setMinimumDuration(0);
  // The worker moves the dialog's bar.
  bar_ = new QProgressBar(progress_);
  // The dialog takes ownership of the bar; bar_ stays a plain pointer for handing to the jobs.
  progress_->setBar(bar_);
  // With these two on, QProgressDialog resets and closes itself at its maximum. The end of the job
  // decides instead when it goes.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  // A new QProgressDialog has a timer running that would show it unasked. reset stops the timer,
  // so the dialog stays away until writeInWorker shows it.
  progress_->reset();
  progress_->hide();
  return progress_;
}

void SampleSaver::fail(const QString& text) {
  if (showError) showError(kTitle, text);
  else QMessageBox::critical(window_, kTitle, text);
}

void SampleSaver::chooseAndSave(Format format) {
  // Asked before the dialog opens, so that nobody picks a place for a save that would be refused.
  // The state can change while the dialog is open, so writeInWorker asks again.
  if (!worker_.state().idle()) return;
  // The database's file dialog asks itself before a file is replaced.
  const QString target =
      format == Format::Csv
          ? QFileDialog::getExistingDirectory(window_, QStringLiteral("persons.csv と houses.csv を保存するフォルダ"))
          : QFileDialog::getSaveFileName(window_, QStringLiteral("データベースの保存先"), QStringLiteral("sample.db"),
                                         QStringLiteral("SQLite データベース (*.db *.sqlite);;すべてのファイル (*)"));
  if (target.isEmpty()) return;
  // A folder dialog knows nothing of the files to be written into the folder, so the question
  // about replacing them is put here.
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
  // Both values go in through one arg call, so a folder name that itself contains %2 is not filled
  // in a second time.
  const QString text = QStringLiteral("フォルダ %1 には %2 がすでにあります。\n置き換えますか？")
                           .arg(QDir::toNativeSeparators(folder), present.join(QStringLiteral(" と ")));
  // No is the default button: pressing Enter without reading keeps the old files.
  return QMessageBox::question(window_, kTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool SampleSaver::save(Format format, const QString& target) {
  const std::filesystem::path path = path_of(target);
  // Everything is captured by value, since this runs on the worker thread after save has returned.
  auto write = [format, path, sample = sample_](const SampleWorker::Progress& progress) {
    return format == Format::Csv ? duz::write_sample_csv(sample, path)
                                 : duz::write_sample_sqlite(sample, path, progress);
  };
  // The CSV writer does not tell how far it is: the bar then only shows that work goes on.
  return writeInWorker(format == Format::Csv ? QStringLiteral("CSV ファイルを保存しています: %1").arg(target)
                                             : QStringLiteral("データベースを保存しています: %1").arg(target),
                       format == Format::Csv ? QStringLiteral("%1 の persons.csv と houses.csv").arg(target) : target,
                       target, format == Format::Csv ? Written::folder : Written::file, write,
                       [this](const duz::WriteResult& r) { Q_EMIT finished(r.ok, QString::fromStdString(r.message)); });
}

bool SampleSaver::writeInWorker(const QString& label, const QString& what, const QString& target, Written kind,
                                std::function<duz::WriteResult(const SampleWorker::Progress&)> write,
                                std::function<void(const duz::WriteResult&)> then) {
  // The worker itself would queue a second job behind the first, but the one dialog and its label
  // serve a single save.
  if (!worker_.state().idle()) return false;
  QProgressDialog* dialog = progressDialog();
  dialog->setLabelText(label);
  dialog->show();
  // Shared by the two functions below: the work fills it on the worker thread, and done reads it
  // only after that thread has finished, so it needs no lock.
  auto result = std::make_shared<duz::WriteResult>();
  SampleWorker::Job job;
  job.phase = label;
  job.work = [write = std::move(write), result](const SampleWorker::Progress& progress) { *result = write(progress); };
  job.done = [this, result, what, target, kind, then = std::move(then)] {
    progress_->hide();
    if (result->ok)
      show_saved(window_, what);
    else
      fail(write_failure_text(*result, target, kind));
    // Called after the outcome is told, so with the built-in message box a failure's signal goes
    // out only once the user has closed the box.
    then(*result);
  };
  // Ties the job to this object: if the saver is gone when the work ends, the worker skips done,
  // which uses this.
  job.context = this;
  // Set by the progressDialog call above; before the first one bar_ is null.
  job.bar = bar_;
  return worker_.start(std::move(job));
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
  const std::filesystem::path path = path_of(file);
  // The progress function is left unused, so the total stays 0 and the bar shows only that work
  // goes on.
  return writeInWorker(
      QStringLiteral("GEDCOM ファイルを保存しています: %1").arg(file), file, file, Written::file,
      [sample = sample_, house, path, options](const SampleWorker::Progress&) {
        return duz::write_line_gedcom(sample, house, path, options);
      },
      [this](const duz::WriteResult& r) { Q_EMIT lineFinished(r.ok); });
}

}  // namespace duz::views
