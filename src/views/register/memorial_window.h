// The memorial services of a year (年忌法要): every person of the death register whose one-year,
// third-year, … fiftieth-year service falls in the chosen year, by date, with the house to visit.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <vector>

#include "population/death_register.h"
#include "population/sample.h"
#include "views/register/register_model.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace duz::views {

class SampleWorker;

class MemorialModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column : int { DateCol, MemorialCol, HouseCol, HouseLabelCol, AddressCol, PhoneCol, PersonCol, NameCol,
                      KaimyouCol, DeathCol, kColumns };

  MemorialModel(const duz::Sample& sample, std::function<QString()> address1, QObject* parent = nullptr);

  void setMemorials(std::vector<duz::Memorial> memorials);
  const std::vector<duz::Memorial>& memorials() const { return memorials_; }
  QString text(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const duz::Sample sample_;
  std::function<QString()> address1_;
  std::vector<duz::Memorial> memorials_;
};

class MemorialWindow final : public QWidget {
  Q_OBJECT
 public:
  // `address1` gives the first address line every house shares (the main window's box). The
  // services are listed and saved by `worker` (without one, at once).
  MemorialWindow(const duz::Sample& sample, const RegisterModel& register_model, std::function<QString()> address1,
                 SaveHooks hooks, SampleWorker* worker = nullptr, QWidget* parent = nullptr);

  int year() const;
  // Shows the services of year y.
  void setYear(int y);
  // Lists the chosen year again from the register as it is now; meanwhile the list is empty, the
  // count says "集計中" and the bar moves.
  void refresh();
  // Lists nothing and says "作成中" until the next refresh (while a run rewrites the sample).
  void showRewriting();
  // Asks for a file name and saves the list there.
  bool saveCsv();

  const MemorialModel& model() const { return *model_; }

  QSpinBox* YearBox;
  QLabel* YearCaption;  // the year in the Japanese era beside the chooser
  QTableView* Grid;
  QLabel* CountLabel;
  QPushButton* SaveButton;
  QProgressBar* ProgressBar;

 private:
  const duz::Sample sample_;
  const RegisterModel& register_;
  std::function<QString()> address1_;
  SaveHooks hooks_;
  SampleWorker* worker_;
  MemorialModel* model_;
};

}  // namespace duz::views
