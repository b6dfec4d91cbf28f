// Saving the sample from the windows: the whole sample as the batch tool's CSV pair or as a SQLite
// database, written by a worker thread while a progress dialog shows and the windows stay
// responsive, and one line of houses as a GEDCOM file. Failures are shown as a message in
// Japanese, and the main window's status bar says when a save has finished.
//
// The files are written by the program's sample worker, which holds the sample state at "saving"
// meanwhile: every part that would change the store asks that state first.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "export/csv.h"
#include "population/sample.h"
#include "views/messages/messages.h"
#include "views/saving/sample_worker.h"

namespace duz::views {

class SampleSaver : public QObject {
  Q_OBJECT
 public:
  enum class Format { Csv, Sqlite };

  // window: the parent of the dialogs and messages. A save of the whole sample starts only while
  // the sample is idle; `worker` writes the files.
  SampleSaver(const duz::Sample& sample, SampleWorker& worker, QWidget* window);

  // Asks for the place (a folder for the CSV pair, a file name for the database) and saves there.
  void chooseAndSave(Format format);
  // Saves to target (a folder for Csv, a file for Sqlite) on the worker thread. Refused (false)
  // unless the sample is idle: while a save, a listing or a run is going on.
  bool save(Format format, const QString& target);
  // Before the CSV pair replaces one in `folder`: when persons.csv or houses.csv is there, asks
  // whether to replace them. True when nothing is there or the user answers yes.
  bool mayReplaceCsvPair(const QString& folder);

  // Asks for a file name and writes the GEDCOM file of the line of house `house`. address1 is the
  // first address line of the houses, temple the temple's name.
  void chooseAndSaveLine(int32_t house, const QString& address1, const QString& temple);
  // Writes the GEDCOM file on the worker thread, with the progress dialog; false when refused
  // (the sample is not idle). The end is told through lineFinished.
  bool saveLine(int32_t house, const QString& address1, const QString& temple, const QString& file);

  // Shows an error to the user; empty: a critical message box. Tests capture the text here.
  std::function<void(const QString& title, const QString& text)> showError;

  QProgressDialog* progressDialog();

 Q_SIGNALS:
  // The end of a save of the whole sample; message says what went wrong when !ok.
  void finished(bool ok, const QString& message);
  // The end of a line's GEDCOM file.
  void lineFinished(bool ok);

 private:
  void fail(const QString& text);
  // Writes with `write` on the worker thread, the dialog saying `label`; at the end the dialog
  // goes, the outcome is told (`what` names the files saved, `target` the place a failure
  // names), then `then` is called.
  bool writeInWorker(const QString& label, const QString& what, const QString& target, Written kind,
                     std::function<duz::WriteResult(const SampleWorker::Progress&)> write,
                     std::function<void(const duz::WriteResult&)> then);

  const duz::Sample sample_;
  SampleWorker& worker_;
  QPointer<QWidget> window_;
  QProgressDialog* progress_ = nullptr;
  QProgressBar* bar_ = nullptr;  // the dialog's
};

}  // namespace duz::views
