// The death register (過去帳) as a model: one column per entered person, the rows of the register's
// vertical page, texts made when a cell is shown, so that millions of persons open at once. With
// the saving of the register's files through a save dialog, shared by the register's windows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "export/csv.h"
#include "population/death_register.h"
#include "population/sample.h"

class QProgressBar;

namespace duz::views {

class SampleWorker;

class RegisterModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The rows of a column, top to bottom, matching the register window's row heights: the death
  // date as era name, year, "年", month, "月", day, "日" (numbers in kanji, the short rows holding
  // the unit characters), the posthumous name in the tall row, then the lay name, the age at death
  // and the house.
  enum Row : int {
    EraNameRow = 0,
    EraYearRow = 1,
    YearUnitRow = 2,
    MonthRow = 3,
    MonthUnitRow = 4,
    DayRow = 5,
    DayUnitRow = 6,
    KaimyouRow = 7,
    NameRow = 8,
    AgeRow = 9,
    HouseRow = 10,
  };
  static constexpr int kRows = 11;

  explicit RegisterModel(const duz::Sample& sample, QObject* parent = nullptr);

  // Takes the persons of the sample as it is now, in the current order (after every run).
  void refresh();
  // Holds no person (while a run rewrites the sample).
  void clear();
  // Holds `persons`, which are in `order` (listed or sorted elsewhere).
  void setPersons(std::vector<int32_t> persons, duz::RegisterOrder order);
  duz::RegisterOrder order() const { return order_; }
  void setOrder(duz::RegisterOrder order);

  int count() const { return static_cast<int>(persons_.size()); }
  const std::vector<int32_t>& persons() const { return persons_; }
  int32_t person(int column) const;
  // The text of a cell, empty outside the register.
  QString text(int column, int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The register's CSV file, persons in the current order.
  duz::WriteResult save(const std::filesystem::path& file) const;

 private:
  const duz::Sample sample_;
  duz::RegisterOrder order_ = duz::RegisterOrder::by_death;
  std::vector<int32_t> persons_;
};

// What the save buttons ask of the desktop; tests answer in place of the dialogs.
struct SaveHooks {
  // The file name chosen in a save dialog; empty when the user cancels.
  std::function<QString(QWidget* parent, const QString& caption, const QString& suggested)> chooseFile;
  std::function<void(QWidget* parent, const QString& text)> showError;
};
// A save dialog and a warning box.
SaveHooks desktop_save_hooks();

// Asks for a file name and writes the file there with `write`; a failure is shown and leaves no
// file behind. True when a file was written. With a worker the file is written on its thread,
// `bar` showing that it goes on, and the outcome told at its end: true when the write began.
bool save_through_dialog(QWidget* parent, const SaveHooks& hooks, const QString& caption, const QString& suggested,
                         std::function<duz::WriteResult(const std::filesystem::path&)> write,
                         SampleWorker* worker = nullptr, QProgressBar* bar = nullptr);

// "過去帳CSV保存": asks for a file name and saves the register there in its current order.
bool save_register_csv(QWidget* parent, const SaveHooks& hooks, const RegisterModel& model,
                       SampleWorker* worker = nullptr, QProgressBar* bar = nullptr);

// A file name as the file system takes it.
std::filesystem::path file_path(const QString& name);

}  // namespace duz::views
