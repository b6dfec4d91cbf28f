// Saving the sample from the windows: the whole sample as the batch tool's CSV pair or as a SQLite
// database, written by a worker thread while a progress dialog shows and the windows stay
// responsive, and one line of houses as a GEDCOM file. Failures are shown as a message in
// Japanese, and the main window's status bar says when a save has finished.
//
// While a save of the whole sample runs the worker reads the store: the saver holds the sample
// state at "saving" meanwhile, and every part that would change the store asks that state first.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "export/csv.h"
#include "views/main/sample_state.h"

namespace duz {
class Store;
}  // namespace duz

namespace duz::views {

class SampleSaver : public QObject {
  Q_OBJECT
 public:
  enum class Format { Csv, Sqlite };

  // window: the parent of the dialogs and messages. A save starts only while `state` is idle and
  // holds it at Saving until the files are written.
  SampleSaver(const duz::Store& store, SampleState& state, QWidget* window);
  ~SampleSaver() override;

  // Asks for the place (a folder for the CSV pair, a file name for the database) and saves there.
  void chooseAndSave(Format format);
  // Saves to target (a folder for Csv, a file for Sqlite) in the worker thread. Refused (false)
  // unless the sample is idle: while a save, or a run, is going on.
  bool save(Format format, const QString& target);
  // Before the CSV pair replaces one in `folder`: when persons.csv or houses.csv is there, asks
  // whether to replace them. True when nothing is there or the user answers yes.
  bool mayReplaceCsvPair(const QString& folder);

  // Asks for a file name and writes the GEDCOM file of the line of house `house`. address1 is the
  // first address line of the houses, temple the temple's name. Quick, so written at once.
  void chooseAndSaveLine(int32_t house, const QString& address1, const QString& temple);
  // Writes the GEDCOM file; false after showing the failure.
  bool saveLine(int32_t house, const QString& address1, const QString& temple, const QString& file);

  // Shows an error to the user; empty: a critical message box. Tests capture the text here.
  std::function<void(const QString& title, const QString& text)> showError;

  QProgressDialog* progressDialog();

 Q_SIGNALS:
  // The end of a save of the whole sample; message says what went wrong when !ok.
  void finished(bool ok, const QString& message);

 private:
  void fail(const QString& text);
  void workerDone(const duz::WriteResult& result);

  const duz::Store& store_;
  SampleState& state_;
  QPointer<QWidget> window_;
  QProgressDialog* progress_ = nullptr;
  QThread* worker_ = nullptr;
  // The save under way: what it writes, for the messages at its end.
  Format format_ = Format::Csv;
  QString target_;
  // Written by the worker, read by the progress timer: the share done in thousandths.
  std::atomic<int> permille_{0};
};

}  // namespace duz::views
