/*
 * Lists the memorial services of one year in a table and saves them as CSV. Each change of year,
 * and each change of the register, leads to refresh(), which empties the table and queues a job
 * that works the services out from the register's persons. The finished job hands its list to the
 * model only if its year is still the one in the box, and only then turns the save button on. The
 * persons are read through a reference to the register model, which must therefore outlive this
 * window.
 */
#include "views/register/memorial_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "export/register_csv.h"
#include "platform/sjis.h"
#include "population/era.h"
#include "population/limits.h"
#include "population/sample.h"
#include "views/grid/fonts.h"
#include "views/grid/window_placement.h"
#include "views/saving/sample_worker.h"

namespace duz::views {
namespace {

// Turns Shift-JIS text, as the names in the sample and its dictionaries are held, into a QString
// by way of UTF-8.
QString q(std::string_view sjis) { return QString::fromStdString(duz::utf8(sjis)); }

// The caption after the year box: the year in the era's reckoning, when an era holds it.
QString year_caption(std::string_view era_name, int32_t era_year, bool found) {
  // The name 昭和 with the year 64 gives 「年（昭和64年）」; a year outside the eras gives 「年」 alone. The
  // first year of an era is written as 1 here.
  return found ? QStringLiteral("年（%1%2年）").arg(q(era_name)).arg(era_year) : QStringLiteral("年");
}

// The widest caption any era of the dictionary can give, in fm: era years have at most the
// digits of the last year.
int widest_caption_width(const duz::Dictionaries& dict, const QFontMetrics& fm) {
  // Starting from the caption without an era gives a usable width even when the dictionary holds
  // no era names.
  int most = fm.horizontalAdvance(year_caption({}, 0, false));
  // Digits can differ in width, so each is tried four times over, from 1111 to 9999; no mixed year
  // is wider than four of the widest digit. The assertion below stops the build if the last year
  // no longer has four digits.
  const int32_t ones = 1111;  // as many digits as the last year
  static_assert(duz::kLastYear / 1000 >= 1 && duz::kLastYear / 10000 == 0);
  for (const std::string& name : dict.EraNames) {
    for (int32_t digit = 1; digit <= 9; ++digit) {
      most = std::max(most, fm.horizontalAdvance(year_caption(name, digit * ones, true)));
    }
  }
  return most;
}

}  // namespace

MemorialModel::MemorialModel(const duz::Sample& sample, std::function<QString()> address1, QObject* parent)
    : QAbstractTableModel(parent), sample_(sample), address1_(std::move(address1)) {}

// The reset tells the view to drop the rows and selection it holds; without it the view would go
// on using indexes into the old list.
void MemorialModel::setMemorials(std::vector<duz::Memorial> memorials) {
  beginResetModel();
  memorials_ = std::move(memorials);
  endResetModel();
}

// Makes the text of a cell from the sample each time it is asked for; the model stores only the
// memorials. A row outside the list gives an empty text.
QString MemorialModel::text(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  const duz::Memorial& m = memorials_[static_cast<std::size_t>(row)];
  const duz::TDateRec2& r = sample_.Persons[m.person];
  // House numbers start at 1. For a number outside 1 to HouseCount no house is looked up: the
  // phone is empty and the address is the shared line alone, while the number itself is still
  // shown.
  const bool house_in_use = r.house >= 1 && r.house <= sample_.HouseCount;
  const duz::TDateRec* h = house_in_use ? &sample_.Houses[static_cast<std::size_t>(r.house)] : nullptr;
  switch (column) {
    case DateCol: return QString::fromStdString(duz::short_date(m.date));
    case MemorialCol:
      // The length goes with the pointer, so the name need not end in a null character.
      return QString::fromUtf8(duz::memorial_kinds()[static_cast<std::size_t>(m.kind)].name.data(),
                               static_cast<qsizetype>(duz::memorial_kinds()[static_cast<std::size_t>(m.kind)].name.size()));
    case HouseCol: return QString::number(r.house);
    case HouseLabelCol: return q(duz::house_label(sample_, r.house));
    // The shared line is asked for at each call, so a change to it shows at the next repaint
    // without a new listing. It may be unset, and then counts as empty.
    case AddressCol: return (address1_ ? address1_() : QString()) + (h ? q(h->address2.view()) : QString());
    case PhoneCol: return h ? q(h->phone.view()) : QString();
    case PersonCol: return QString::number(m.person);
    case NameCol: return q(r.name.view());
    case KaimyouCol: return q(r.kaimyou.view());
    case DeathCol: return QString::fromStdString(duz::short_date(r.death));
    default: return {};
  }
}

// A table's cells have no children, so any valid parent has 0 rows; columnCount() follows the same
// rule.
int MemorialModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(memorials_.size());
}
int MemorialModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant MemorialModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return text(index.row(), index.column());
  // The two number columns are set to the right so that their digits line up; the others keep the
  // view's alignment.
  if (role == Qt::TextAlignmentRole && (index.column() == HouseCol || index.column() == PersonCol)) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant MemorialModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  // In the order of the Column enumeration, as are the widths in the window's constructor. A
  // column added or moved there must be added or moved in both; one heading too few would compile
  // and leave the last heading empty.
  static const QString headings[kColumns] = {
      QStringLiteral("日付"),   QStringLiteral("法要"),   QStringLiteral("檀家ID"), QStringLiteral("家"),
      QStringLiteral("住所"),   QStringLiteral("℡番号"), QStringLiteral("故人ID"), QStringLiteral("俗名"),
      QStringLiteral("戒名"),   QStringLiteral("死亡日"),
  };
  return section >= 0 && section < kColumns ? QVariant(headings[section]) : QVariant();
}

// model_ is given the member address1_, because the parameter has been moved from by then. This
// relies on address1_ being declared before model_ in the class, which is what sets the order of
// initialization.
MemorialWindow::MemorialWindow(const duz::Sample& sample, const RegisterModel& register_model,
                               std::function<QString()> address1, SaveHooks hooks, SampleWorker* worker,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      sample_(sample),
      register_(register_model),
      address1_(std::move(address1)),
      hooks_(std::move(hooks)),
      worker_(worker),
      model_(new MemorialModel(sample, address1_, this)) {
  setObjectName(QStringLiteral("MemorialWindow"));
  setWindowTitle(QStringLiteral("年忌法要"));
  setFont(gothic_font(12));
  resize(1180, 640);
  manage_secondary_window(*this);

  auto* top = new QHBoxLayout;
  YearCaption = new QLabel(this);
  YearCaption->setObjectName(QStringLiteral("YearCaption"));
  // As wide as its widest text, so that the count after it stays in place from era to era.
  YearCaption->setFixedWidth(widest_caption_width(sample_.dict, YearCaption->fontMetrics()));
  YearBox = new QSpinBox(this);
  YearBox->setObjectName(QStringLiteral("YearBox"));
  // Has to come before setValue(): a spin box starts with the range 0 to 99 and would cut a year
  // such as 2024 down to 99. A year outside 1 to 9999 is taken to the nearer end.
  YearBox->setRange(1, 9999);
  YearBox->setValue(duz::year_of(sample_.Today));
  YearBox->setMinimumWidth(80);
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  SaveButton = new QPushButton(QStringLiteral("年忌法要CSV保存"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedWidth(160);
  ProgressBar->hide();
  top->addWidget(YearBox);
  top->addWidget(YearCaption);
  top->addSpacing(16);
  top->addWidget(CountLabel);
  top->addStretch(1);
  top->addWidget(ProgressBar);
  top->addWidget(SaveButton);

  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setModel(model_);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->verticalHeader()->setVisible(false);
  Grid->verticalHeader()->setDefaultSectionSize(22);
  Grid->horizontalHeader()->setStretchLastSection(false);
  // Ten widths adding up to 1142 pixels, within the 1180 the window opens with.
  const int widths[MemorialModel::kColumns] = {84, 90, 60, 130, 300, 100, 64, 80, 150, 84};
  for (int c = 0; c < MemorialModel::kColumns; ++c) Grid->setColumnWidth(c, widths[c]);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Grid, 1);

  // Connected after the box has its first value, so setting that value starts no listing; the
  // refresh() at the end of the constructor makes the first one. Qt by default also signals while
  // a year is being typed, so one entry can queue several jobs.
  connect(YearBox, &QSpinBox::valueChanged, this, [this] { refresh(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { saveCsv(); });
  refresh();
}

int MemorialWindow::year() const { return YearBox->value(); }

void MemorialWindow::setYear(int y) {
  // setValue() sends no signal for a value the box already holds, so the list is renewed directly.
  if (y == YearBox->value()) {
    refresh();
  } else {
    YearBox->setValue(y);  // lists again through valueChanged
  }
}

void MemorialWindow::showRewriting() {
  model_->setMemorials({});
  CountLabel->setText(QStringLiteral("法要件数 = 作成中"));
  // With the box off the user cannot start a listing during the run; refresh() turns it on again.
  YearBox->setEnabled(false);
  SaveButton->setEnabled(false);
}

void MemorialWindow::refresh() {
  const int y = year();
  YearBox->setEnabled(true);
  // Off until the list for the year is in place, so that the user cannot save the empty table
  // shown meanwhile.
  SaveButton->setEnabled(false);
  model_->setMemorials({});
  const duz::EraYear era = duz::era_of_year(sample_.dict, y);
  YearCaption->setText(year_caption(era.name, era.year, era.found));
  CountLabel->setText(QStringLiteral("法要件数 = 集計中"));
  // Filled by the work and emptied by done; shared because both closures outlive this call when a
  // worker runs them.
  auto listed = std::make_shared<std::vector<duz::Memorial>>();
  SampleWorker::Job job;
  job.phase = QStringLiteral("年忌法要を集計しています");
  // The register changes only when a job of the worker ends: the work reads it undisturbed.
  job.work = [listed, y, &sample = sample_, &persons = register_.persons()](const SampleWorker::Progress&) {
    *listed = duz::memorials_of_year(sample, persons, y);
  };
  job.done = [this, listed, y] {
    // A later year chosen meanwhile is listed by the job after this one.
    if (y != year()) return;
    model_->setMemorials(std::move(*listed));
    CountLabel->setText(QStringLiteral("法要件数 = %1").arg(model_->rowCount()));
    SaveButton->setEnabled(true);
  };
  job.context = this;
  job.bar = ProgressBar;
  SampleWorker::run(worker_, std::move(job));
}

// Suggests a name with the year in it, such as nenki_2024.csv. The shared address is fetched and
// turned into Shift-JIS here, before the job starts, because its source is a box in the main
// window and widgets may be read only on the GUI thread. The result is that of
// save_through_dialog(): false when the user cancels.
bool MemorialWindow::saveCsv() {
  const QString suggested = QStringLiteral("nenki_%1.csv").arg(year());
  const std::string address1 = duz::sj((address1_ ? address1_() : QString()).toStdString());
  return save_through_dialog(
      this, hooks_, QStringLiteral("年忌法要CSV保存"), suggested,
      [this, address1](const std::filesystem::path& file) {
        return duz::write_memorial_csv(sample_, model_->memorials(), address1, file);
      },
      worker_, ProgressBar);
}

}  // namespace duz::views
