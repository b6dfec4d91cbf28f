/*
 * Shows a sample's statistics as a summary line and four charts, and saves the charts as PNG
 * files. Figures come in through showStatistics, which keeps them in stats_, writes the summary
 * and then has each chart method build a new chart from them. set_chart puts that chart into its
 * view and deletes the one before. While there is nothing to show, showEmpty clears the figures,
 * blanks the charts and turns the save button off until the next statistics arrive. Saving renders
 * the views as they stand, so the pictures follow what is on screen.
 */
#include "views/statistics/statistics_window.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/file_io.h"
#include "population/sample.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/window_placement.h"
#include "views/messages/messages.h"
#include "views/register/register_model.h"

namespace duz::views {
namespace {

// The common look of the charts, blank ones included. With animations off a chart has its final
// shape as soon as it is laid out, so a picture saved right after an update does not catch bars
// halfway.
QChart* new_chart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setTitleFont(gothic_font(15, true));
  chart->legend()->setFont(gothic_font(12));
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setMargins(QMargins(4, 4, 4, 4));
  return chart;
}

QValueAxis* value_axis(const QString& title, double lo, double hi, const char* format = "%d") {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(gothic_font(12));
  axis->setLabelsFont(gothic_font(11));
  axis->setRange(lo, hi);
  axis->setLabelFormat(QString::fromLatin1(format));
  return axis;
}

// A step of 1, 2 or 5 times a power of ten such that four steps reach v.
double quarter_step(double v) {
  // First finds the power of ten where a step of 10 times it is enough, then the smallest
  // multiplier that reaches v. For v = 730 the power becomes 100; 1 gives 400, too little, and 2
  // gives 800, so the step is 200. For v = 37 the power stays 1 and the step is 10.
  double power = 1;
  while (power * 10 * 4 < v) power *= 10;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (power * m * 4 >= v) return power * m;
  }
  // Not reached for an ordinary number: the loop above ends only when the multiplier 10 is enough.
  return power * 10;
}

// An axis of years whose ticks fall on round years.
QValueAxis* year_axis(const QString& title, double first, double last) {
  QValueAxis* axis = value_axis(title, first, last);
  const double span = last - first;
  // Keeps the ticks to a readable number. The limits are exclusive: a span of exactly 400 years
  // still gets steps of 50.
  const double step = span > 400 ? 100 : span > 150 ? 50 : span > 60 ? 20 : 10;
  axis->setTickType(QValueAxis::TicksDynamic);
  // Dynamic ticks are counted from the anchor, here the first multiple of the step not before the
  // range. From 1603 to 2020 the step is 100 and the anchor 1700, so the ticks read 1700, 1800,
  // 1900 and 2000.
  axis->setTickAnchor(std::ceil(first / step) * step);
  axis->setTickInterval(step);
  return axis;
}

// An axis of counts from 0 with round steps.
QValueAxis* count_axis(const QString& title, double top) {
  // A top of 0 would make an empty range, so the axis reaches at least 1. applyNiceNumbers then
  // moves the ends and ticks to round values.
  QValueAxis* axis = value_axis(title, 0, std::max(top, 1.0));
  axis->applyNiceNumbers();
  return axis;
}

// A vertical axis's title written upright, as Japanese is read: horizontally, over the top of the
// axis's labels, in place of the toolkit's title turned a quarter beside them. The chart's top
// margin leaves it the room.
void upright_title(QChart* chart, QAbstractAxis* axis, const QString& title) {
  axis->setTitleText(title);
  axis->setTitleVisible(false);
  // A child of the chart, so it is deleted with it and needs no owner here.
  auto* item = new QGraphicsSimpleTextItem(title, chart);
  item->setFont(gothic_font(12));
  item->setData(StatisticsWindow::kAxisTitleKey, true);
  const QRectF box = item->boundingRect();
  QMargins m = chart->margins();
  // The 8 is the same gap that the position below leaves above the plot; change both together, or
  // the title may be cut off at the top.
  m.setTop(std::max(m.top(), static_cast<int>(std::ceil(box.height())) + 8));
  chart->setMargins(m);
  // The plot area is known only after layout and moves with each resize, so the title is placed
  // anew at every change. The chart is the connection's context, which ends it with the chart.
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [item, box](const QRectF& plot) {
    // Right-aligned with the labels, clear of the half of the top label that stands above the plot.
    item->setPos(plot.left() - box.width() - 4, plot.top() - box.height() - 8);
  });
}

// The colour of a century's bars, the same in every sample.
QColor century_colour(int century) {
  static constexpr std::array<QRgb, 10> kPalette = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                                    0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
  // Adding 10 before the second remainder keeps the index within 0 to 9 for a negative century
  // too, as C++ remainders take the sign of the dividend: 19 gives 9, and -3 gives 7. Centuries
  // ten apart share a colour.
  const int k = ((century % 10) + 10) % 10;
  return QColor::fromRgb(kPalette[static_cast<std::size_t>(k)]);
}

void set_chart(QChartView* view, QChart* chart) {
  // QChartView::setChart takes ownership of the new chart but hands the old one back to the
  // caller. Without the delete each refresh would leave a chart behind, and it must come after the
  // switch.
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

}  // namespace

// The order is that of views_: each chart method fills a fixed index, and savePngs pairs the view
// with the name at the same index.
const std::array<const char*, StatisticsWindow::kCharts> StatisticsWindow::kChartFiles = {
    "alive_per_year.png", "houses_per_decade.png", "age_at_death.png", "population_pyramid.png"};

StatisticsWindow::StatisticsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("StatisticsWindow"));
  setWindowTitle(QStringLiteral("サンプルの統計"));
  setFont(gothic_font(12));
  resize(1200, 820);
  manage_secondary_window(*this);

  auto* top = new QHBoxLayout;
  SummaryLabel = new QLabel(this);
  SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
  SaveButton = make_button(this, "SaveButton", "グラフをPNG保存");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedWidth(200);
  ProgressBar->hide();
  top->addWidget(SummaryLabel, 1);
  top->addWidget(ProgressBar);
  top->addWidget(SaveButton);
  connect(SaveButton, &QPushButton::clicked, this, &StatisticsWindow::saveClicked);

  auto* grid = new QGridLayout;
  for (int i = 0; i < kCharts; ++i) {
    // Each view begins with a blank chart, which set_chart later replaces and deletes.
    auto* view = new QChartView(new_chart(QString()), this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(400, 280);
    views_[static_cast<std::size_t>(i)] = view;
    // Two to a row: index 2 goes to the second row, first column.
    grid->addWidget(view, i / 2, i % 2);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(grid, 1);
}

// Dropping the figures together with the charts keeps the window from holding numbers of a sample
// no longer shown.
void StatisticsWindow::showEmpty(const QString& summary) {
  stats_ = {};
  SummaryLabel->setText(summary);
  SaveButton->setEnabled(false);
  for (QChartView* view : views_) set_chart(view, new_chart(QString()));
}

void StatisticsWindow::showRewriting() { showEmpty(QStringLiteral("作成中")); }

void StatisticsWindow::showComputing() { showEmpty(QStringLiteral("集計中")); }

// Computes the figures on the calling thread, which waits for them. When they have been computed
// elsewhere, showStatistics takes them directly.
void StatisticsWindow::showSample(const duz::Sample& sample) { showStatistics(duz::sample_statistics(sample), sample); }

void StatisticsWindow::showStatistics(duz::SampleStatistics stats, const duz::Sample& sample) {
  SaveButton->setEnabled(true);
  // Must come before the chart methods, which read their figures from stats_ and take no
  // arguments.
  stats_ = std::move(stats);
  // The living are not taken from a field of their own but added up from the pyramid's bands, so
  // the summary agrees with that chart.
  int64_t living = 0;
  for (int32_t n : stats_.males) living += n;
  for (int32_t n : stats_.females) living += n;
  QString summary = QStringLiteral("記録数 %L1　檀家数 %L2　現存者 %L3　（%4 現在）")
                        .arg(sample.PersonCount - 1)
                        .arg(sample.HouseCount)
                        .arg(living)
                        .arg(QString::fromStdString(duz::iso_date(sample.Today)));
  if (sample.Seed) summary += QStringLiteral("　シード %1").arg(*sample.Seed);
  SummaryLabel->setText(summary);
  aliveChart();
  housesChart();
  deathAgeChart();
  pyramidChart();
}

void StatisticsWindow::aliveChart() {
  QChart* chart = new_chart(QStringLiteral("年ごとの存命者数"));
  auto* series = new QLineSeries;
  series->setName(QStringLiteral("存命者"));
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(stats_.alive.size()));
  int32_t top = 0;
  for (std::size_t k = 0; k < stats_.alive.size(); ++k) {
    points.append(QPointF(stats_.first_year + static_cast<double>(k), stats_.alive[k]));
    top = std::max(top, stats_.alive[k]);
  }
  // Setting the points in one call makes the series signal once, not once for each year.
  series->replace(points);
  chart->addSeries(series);
  // The subtraction is done in double, so an empty list gives -1 and not a huge unsigned number.
  // max then makes the axis at least one year long: with a single year 1900 it runs from 1900 to
  // 1901.
  const double last = stats_.first_year + std::max<double>(1, static_cast<double>(stats_.alive.size()) - 1);
  auto* x = year_axis(QStringLiteral("年"), stats_.first_year, last);
  auto* y = count_axis(QString(), top);
  upright_title(chart, y, QStringLiteral("人"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // An axis can be attached only when it and the series already belong to the same chart, so this
  // follows addSeries and addAxis.
  series->attachAxis(x);
  series->attachAxis(y);
  chart->legend()->hide();
  set_chart(views_[0], chart);
}

void StatisticsWindow::housesChart() {
  QChart* chart = new_chart(QStringLiteral("10年ごとの創立家数と断絶家数"));
  auto* founded = new QLineSeries;
  founded->setName(QStringLiteral("創立"));
  auto* extinct = new QLineSeries;
  extinct->setName(QStringLiteral("断絶"));
  int32_t top = 0;
  // One index serves both lists, so extinct must have at least as many decades as founded. With a
  // first decade of 1600, entry 3 stands at 1630.
  for (std::size_t k = 0; k < stats_.founded.size(); ++k) {
    const double decade = stats_.first_decade + 10.0 * static_cast<double>(k);
    founded->append(decade, stats_.founded[k]);
    extinct->append(decade, stats_.extinct[k]);
    top = std::max({top, stats_.founded[k], stats_.extinct[k]});
  }
  founded->setPointsVisible(true);
  extinct->setPointsVisible(true);
  chart->addSeries(founded);
  chart->addSeries(extinct);
  // As with the years, a list of one decade or none still gets an axis ten years long.
  const double last = stats_.first_decade + 10.0 * std::max<double>(1, static_cast<double>(stats_.founded.size()) - 1);
  auto* x = year_axis(QStringLiteral("年代"), stats_.first_decade, last);
  auto* y = count_axis(QString(), top);
  upright_title(chart, y, QStringLiteral("家"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* s : {founded, extinct}) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  set_chart(views_[1], chart);
}

void StatisticsWindow::deathAgeChart() {
  QChart* chart = new_chart(QStringLiteral("世紀別の享年"));
  auto* series = new QBarSeries;
  // The bands up to the oldest death, each as its share of the century's deaths: the early
  // centuries, with a few hundred deaths beside millions, are seen as well as the late ones.
  const int bands = duz::age_bands_used(stats_);
  double top = 0;
  for (std::size_t c = 0; c < stats_.deaths.size(); ++c) {
    const int century = stats_.first_century + static_cast<int>(c) + 1;  // 18 → 19世紀 (1800 … 1899)
    auto* set = new QBarSet(QStringLiteral("%1世紀 平均%2歳").arg(century).arg(stats_.mean_age[c], 0, 'f', 1));
    set->setColor(century_colour(century));
    set->setBorderColor(century_colour(century));
    // The century's total over all its bands, the base of the shares below.
    int64_t n = 0;
    for (int32_t k : stats_.deaths[c]) n += k;
    for (int k = 0; k < bands; ++k) {
      // The bands above the last one shown are empty.
      const int64_t in_band = stats_.deaths[c][static_cast<std::size_t>(k)];
      // A century without deaths gets bars of 0 and no division by zero. Otherwise 30 deaths of
      // 120 make a bar of 25.
      const double share = n == 0 ? 0.0 : 100.0 * static_cast<double>(in_band) / static_cast<double>(n);
      set->append(share);
      top = std::max(top, share);
    }
    series->append(set);
  }
  series->setBarWidth(0.9);
  chart->addSeries(series);
  // Bands named by their first age, short enough to stand beside the legend.
  QStringList names;
  for (int k = 0; k < bands; ++k) {
    // Only the last band that the statistics have is open-ended and gets a dash. When the chart
    // stops at an earlier band, its last label is a plain number like the others.
    names << (k + 1 < duz::SampleStatistics::kAgeBands ? QString::number(k * 10) : QStringLiteral("%1–").arg(k * 10));
  }
  auto* x = new QBarCategoryAxis;
  x->append(names);
  x->setTitleText(QStringLiteral("享年（10歳ごと）"));
  x->setTitleFont(gothic_font(12));
  x->setLabelsFont(gothic_font(11));
  auto* y = value_axis(QString(), 0, std::max(top, 1.0));
  y->applyNiceNumbers();
  upright_title(chart, y, QStringLiteral("％"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  // One line per century beside the bars: up to seven centuries do not fit under them.
  chart->legend()->setAlignment(Qt::AlignRight);
  set_chart(views_[2], chart);
}

void StatisticsWindow::pyramidChart() {
  QChart* chart = new_chart(QStringLiteral("人口ピラミッド"));
  auto* series = new QHorizontalStackedBarSeries;
  auto* males = new QBarSet(QStringLiteral("男"));
  auto* females = new QBarSet(QStringLiteral("女"));
  int32_t top = 0;
  QStringList bands;
  // All bands are shown, empty ones too, so the age axis stays the same from sample to sample.
  for (int k = 0; k < duz::SampleStatistics::kPyramidBands; ++k) {
    // Men to the left of the axis, women to the right.
    males->append(-stats_.males[static_cast<std::size_t>(k)]);
    females->append(stats_.females[static_cast<std::size_t>(k)]);
    // Takes the larger side before the sign is turned, so one scale fits both halves.
    top = std::max({top, stats_.males[static_cast<std::size_t>(k)], stats_.females[static_cast<std::size_t>(k)]});
    bands << (k + 1 < duz::SampleStatistics::kPyramidBands ? QStringLiteral("%1–%2").arg(k * 10).arg(k * 10 + 9)
                                                            : QStringLiteral("%1–").arg(k * 10));
  }
  males->setColor(QColor(0x3b, 0x6e, 0xc4));
  females->setColor(QColor(0xd0, 0x5a, 0x6e));
  series->append(males);
  series->append(females);
  series->setBarWidth(0.9);
  chart->addSeries(series);
  auto* y = new QBarCategoryAxis;
  y->append(bands);
  y->setLabelsFont(gothic_font(11));
  upright_title(chart, y, QStringLiteral("年齢"));
  // Counts on both sides read as positive numbers.
  const double step = quarter_step(std::max(top, 1));
  // Four steps to each side, the same length left and right, so bars of men and women can be
  // compared by eye. A largest band of 730 gives steps of 200 and an axis from -800 to 800; with
  // nobody living it runs from -4 to 4.
  const double m = 4 * step;
  auto* x = new QCategoryAxis;
  x->setRange(-m, m);
  // Puts each label at its value; by default a category's label stands in the middle of its range.
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  x->setLabelsFont(gothic_font(11));
  x->setTitleText(QStringLiteral("人"));
  x->setTitleFont(gothic_font(12));
  x->setStartValue(-m);
  // Runs upward because QCategoryAxis takes a new category only when its end lies above the one
  // before.
  for (int k = -4; k <= 4; ++k) {
    const double v = step * k;
    // The axis needs distinct labels: the left side's carry an invisible mark.
    x->append(QString::number(std::abs(v), 'g', 6) + (k < 0 ? QStringLiteral("\u200b") : QString()), v);
  }
  chart->addAxis(y, Qt::AlignLeft);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(y);
  series->attachAxis(x);
  set_chart(views_[3], chart);
}

// Returns an empty string on success, otherwise the text to show. It stops at the first failure,
// and the pictures written before that stay in the folder.
QString StatisticsWindow::savePngs(const QString& dir) const {
  // Checked first, so that a missing folder is reported as such before anything is drawn. No
  // system call has failed here, so the error number is supplied by hand.
  if (!QDir(dir).exists()) return write_failure_text({false, {}, ENOENT}, dir, Written::folder);
  for (int i = 0; i < kCharts; ++i) {
    const QString file = QDir(dir).filePath(QString::fromLatin1(kChartFiles[static_cast<std::size_t>(i)]));
    QChartView* view = views_[static_cast<std::size_t>(i)];
    // At least a readable size, also for a small window.
    const QSize size = view->size().expandedTo(QSize(800, 560));
    // Width and height are raised separately: a view of 600 by 700 gives a picture of 800 by 700.
    QPixmap pixmap(size);
    // A new pixmap has undefined content, and render keeps the view's proportions, so the picture
    // can have strips that the chart does not cover.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    view->render(&painter, QRectF(QPointF(0, 0), size), view->viewport()->rect());
    // The painter has to let go of the pixmap before it is encoded.
    painter.end();
    // Encoded here and written as the program's other files are, so that a failure has the
    // system's reason and leaves any older picture in place.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    const duz::WriteResult r =
        duz::write_whole_file(file_path(file), std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (!r.ok) return write_failure_text(r, file);
  }
  return {};
}

void StatisticsWindow::saveClicked() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("グラフを保存するフォルダ"));
  // An empty name means that the user cancelled, which is no error.
  if (dir.isEmpty()) return;
  const QString error = savePngs(dir);
  if (error.isEmpty()) {
    show_saved(this, QStringLiteral("%1 のグラフ %2 枚（PNG）").arg(dir).arg(kCharts));
    return;
  }
  if (showError) showError(windowTitle(), error);
  else QMessageBox::critical(this, windowTitle(), error);
}

}  // namespace duz::views
