/*
 * Holds the death register as a list of person numbers, one per column, and makes the text of its
 * cells from the sample when asked. The list and its order change together inside a model reset,
 * so that views never pair an old column with a new person. The second half is the saving shared
 * by the register and memorial windows: a file is chosen through replaceable hooks, written by a
 * worker job, and the outcome is reported when the job ends.
 */
#include "views/register/register_model.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "export/register_csv.h"
#include "generation/texts.h"
#include "platform/sjis.h"
#include "population/era.h"
#include "population/sample.h"
#include "views/messages/messages.h"
#include "views/saving/sample_worker.h"

namespace duz::views {
namespace {

QString q(std::string_view sjis) { return QString::fromStdString(duz::utf8(sjis)); }
QString kanji(int64_t n) { return q(duz::kanji_numeral(n)); }

}  // namespace

RegisterModel::RegisterModel(const duz::Sample& sample, QObject* parent)
    : QAbstractTableModel(parent), sample_(sample) {}

// Lists on the calling thread, which waits for it; setPersons() takes a list made elsewhere.
void RegisterModel::refresh() {
  beginResetModel();
  persons_ = duz::death_register(sample_, order_);
  endResetModel();
}

// Leaves order_ as it was.
void RegisterModel::clear() {
  beginResetModel();
  persons_.clear();
  endResetModel();
}

// The persons must already be sorted in `order`: nothing here checks or sorts them.
void RegisterModel::setPersons(std::vector<int32_t> persons, duz::RegisterOrder order) {
  beginResetModel();
  persons_ = std::move(persons);
  order_ = order;
  endResetModel();
}

// Sorts the held list in place, on the calling thread.
void RegisterModel::setOrder(duz::RegisterOrder order) {
  if (order == order_) return;
  order_ = order;
  beginResetModel();
  duz::sort_register(sample_, persons_, order_);
  endResetModel();
}

// Returns 0 for a column outside the list; text() takes that as no person and leaves the cell
// blank.
int32_t RegisterModel::person(int column) const {
  return column >= 0 && column < count() ? persons_[static_cast<std::size_t>(column)] : 0;
}

QString RegisterModel::text(int column, int row) const {
  const int32_t p = person(column);
  if (p == 0) return {};
  const duz::TDateRec2& r = sample_.Persons[p];
  switch (row) {
    case EraNameRow:
    case EraYearRow: {
      // The era is looked up by the year of death alone, without its month and day.
      const duz::EraYear e = duz::era_of_year(sample_.dict, duz::year_of(r.death));
      // Outside the eras the name row says 「不明」 and the year row stays empty.
      if (!e.found) return row == EraNameRow ? QStringLiteral("不明") : QString();
      if (row == EraNameRow) return q(e.name);
      // The first year of an era is written 「元」 by Japanese custom, not as a numeral.
      return e.year == 1 ? QStringLiteral("元") : kanji(e.year);
    }
    case YearUnitRow: return QStringLiteral("年");
    case MonthRow: return kanji(duz::decode_date(r.death).month);
    case MonthUnitRow: return QStringLiteral("月");
    case DayRow: return kanji(duz::decode_date(r.death).day);
    case DayUnitRow: return QStringLiteral("日");
    case KaimyouRow: return q(r.kaimyou.view());
    case NameRow: return QStringLiteral("俗名") + q(r.name.view());
    case AgeRow: return QStringLiteral("享年") + kanji(r.death_age);
    case HouseRow: return q(duz::house_label(sample_, r.house));
    default: return {};
  }
}

int RegisterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }
int RegisterModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RegisterModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // text() takes the column first, since a person is a column here.
  return text(index.column(), index.row());
}

duz::WriteResult RegisterModel::save(const std::filesystem::path& file) const {
  return duz::write_register_csv(sample_, persons_, file);
}

SaveHooks desktop_save_hooks() {
  SaveHooks h;
  // A cancelled dialog gives an empty name, which save_through_dialog() takes as a refusal.
  h.chooseFile = [](QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, QStringLiteral("CSV (*.csv)"));
  };
  h.showError = [](QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("保存できません"), text);
  };
  return h;
}

std::filesystem::path file_path(const QString& name) { return std::filesystem::path(QFile::encodeName(name).toStdString()); }

// Asks for the name at once, then leaves the writing to the job. The outcome reaches the user
// through done: a note in the status bar or the error hook.
bool save_through_dialog(QWidget* parent, const SaveHooks& hooks, const QString& caption, const QString& suggested,
                         std::function<duz::WriteResult(const std::filesystem::path&)> write, SampleWorker* worker,
                         QProgressBar* bar) {
  const QString name = hooks.chooseFile(parent, caption, suggested);
  if (name.isEmpty()) return false;
  auto result = std::make_shared<duz::WriteResult>();
  SampleWorker::Job job;
  job.phase = QStringLiteral("%1: %2").arg(caption, name);
  job.work = [write = std::move(write), file = file_path(name), result](const SampleWorker::Progress&) {
    *result = write(file);
  };
  // The parent may be destroyed before the job ends; the QPointer then turns null instead of
  // dangling.
  job.done = [parent = QPointer<QWidget>(parent), hooks, name, result] {
    if (result->ok)
      show_saved(parent, name);
    else
      hooks.showError(parent, write_failure_text(*result, name));
  };
  job.context = parent ? static_cast<QObject*>(parent) : worker;
  job.bar = bar;
  const bool started = SampleWorker::run(worker, std::move(job));
  // With a worker the write may still be going on, so true means only that the job was started.
  // Without one the job has already run and the result is final.
  return worker ? started : result->ok;
}

// The model is captured by reference and read when the job runs, so a listing queued earlier is in
// the file. It must outlive the job.
bool save_register_csv(QWidget* parent, const SaveHooks& hooks, const RegisterModel& model, SampleWorker* worker,
                       QProgressBar* bar) {
  return save_through_dialog(
      parent, hooks, QStringLiteral("過去帳CSV保存"), QStringLiteral("kakochou.csv"),
      [&model](const std::filesystem::path& file) { return model.save(file); }, worker, bar);
}

}  // namespace duz::views
