// The statistics of the current sample as four charts: persons alive per year, houses founded and
// extinct per decade, age at death by century, and the population pyramid at Today. Each chart
// can be saved as a PNG file.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtCharts/QChartView>
#include <array>
#include <functional>

#include "generation/statistics.h"
#include "population/sample.h"

namespace duz::views {

class StatisticsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit StatisticsWindow(QWidget* parent = nullptr);

  // Computes the series of the sample and shows them; the sample is read only here.
  void showSample(const duz::Sample& sample);
  // Shows the series computed of `sample`, with its counts and present day.
  void showStatistics(duz::SampleStatistics stats, const duz::Sample& sample);
  // Empty charts and "作成中" in place of the figures, while a run rewrites the sample.
  void showRewriting();
  // Empty charts, "集計中" and a moving bar, while the figures are computed.
  void showComputing();
  QProgressBar* progressBar() const { return ProgressBar; }

  // The chart views, in the order of kChartFiles.
  static constexpr int kCharts = 4;
  QChartView* chartView(int i) const { return views_[static_cast<std::size_t>(i)]; }
  // The file name each chart is saved under.
  static const std::array<const char*, kCharts> kChartFiles;

  // Writes every chart as a PNG file into folder dir; an empty text on success, otherwise what
  // went wrong.
  QString savePngs(const QString& dir) const;

  const duz::SampleStatistics& statistics() const { return stats_; }

  // The data key that marks a chart's upright axis titles (text items of the chart, drawn
  // horizontally above a vertical axis).
  static constexpr int kAxisTitleKey = 0;

  // Shows an error to the user; empty: a critical message box. Tests capture the text here.
  std::function<void(const QString& title, const QString& text)> showError;

  QPushButton* SaveButton;
  QLabel* SummaryLabel;
  QProgressBar* ProgressBar;  // shown while the figures are computed

 private:
  void saveClicked();
  // No figures: empty charts, `summary` in place of the counts, nothing to save.
  void showEmpty(const QString& summary);
  void aliveChart();
  void housesChart();
  void deathAgeChart();
  void pyramidChart();

  std::array<QChartView*, kCharts> views_{};
  duz::SampleStatistics stats_;
};

}  // namespace duz::views
