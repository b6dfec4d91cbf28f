// The statistics window: its charts show the series of the sample, the pyramid with men to the
// left, every chart saved as a PNG file, a folder that cannot take them reported.
#include <QBarSet>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>

#include <memory>

#include "generation/run.h"
#include "platform/clock.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;

namespace {

std::unique_ptr<duz::Store> sample() {
  auto s = std::make_unique<duz::Store>(300'000, 3'000);
  duz::FixedClock clock(duz::encode_date(2026, 12, 30), 21);
  const duz::LoadResult r = duz::start_up(*s, DUZ_DICT_DIR, clock);
  if (!r.ok) qFatal("%s", r.message.c_str());
  duz::BoxTexts boxes = duz::initial_box_texts(s->dict.SurnameAvailable);
  boxes[static_cast<std::size_t>(duz::Box::FounderHouseCount)] = "20";
  boxes[static_cast<std::size_t>(duz::Box::StartYear)] = "1700";
  duz::RunHost host;
  duz::create_sample(*s, host, boxes, clock);
  return s;
}

}  // namespace

class TestStatistics : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void chartsShowTheSeries() {
    auto s = sample();
    StatisticsWindow w;
    w.showSample(*s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const duz::SampleStatistics& st = w.statistics();
    QVERIFY(st.alive.size() > 300);

    const auto* alive = qobject_cast<QLineSeries*>(w.chartView(0)->chart()->series().at(0));
    QVERIFY(alive);
    QCOMPARE(alive->count(), static_cast<int>(st.alive.size()));
    const std::size_t y1900 = static_cast<std::size_t>(1900 - st.first_year);
    QCOMPARE(alive->at(static_cast<int>(y1900)), QPointF(1900, st.alive[y1900]));

    const auto houses = w.chartView(1)->chart()->series();
    QCOMPARE(houses.size(), 2);
    const auto* founded = qobject_cast<QLineSeries*>(houses.at(0));
    QCOMPARE(founded->count(), static_cast<int>(st.founded.size()));
    int sum = 0;
    for (const QPointF& p : founded->points()) sum += static_cast<int>(p.y());
    QCOMPARE(sum, s->HouseCount);

    const auto* ages = qobject_cast<QAbstractBarSeries*>(w.chartView(2)->chart()->series().at(0));
    QCOMPARE(ages->count(), static_cast<int>(st.deaths.size()));
    QCOMPARE(ages->barSets().at(0)->at(3), static_cast<double>(st.deaths[0][3]));

    const auto* pyramid = qobject_cast<QAbstractBarSeries*>(w.chartView(3)->chart()->series().at(0));
    QCOMPARE(pyramid->count(), 2);
    const QBarSet* men = pyramid->barSets().at(0);
    const QBarSet* women = pyramid->barSets().at(1);
    QCOMPARE(men->count(), duz::SampleStatistics::kPyramidBands);
    for (int k = 0; k < duz::SampleStatistics::kPyramidBands; ++k) {
      QCOMPARE(men->at(k), -static_cast<double>(st.males[static_cast<std::size_t>(k)]));
      QCOMPARE(women->at(k), static_cast<double>(st.females[static_cast<std::size_t>(k)]));
    }
    QVERIFY(st.males[4] + st.females[4] > 0);

    // For looking at: the whole window as it appears.
    w.grab().save(QStringLiteral("/tmp/duzavuru-statistics.png"));
  }

  void savesEveryChartAsPng() {
    auto s = sample();
    StatisticsWindow w;
    w.showSample(*s);
    w.resize(900, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTemporaryDir dir;
    QCOMPARE(w.savePngs(dir.path()), QString());
    for (const char* name : StatisticsWindow::kChartFiles) {
      const QImage image(QDir(dir.path()).filePath(QString::fromLatin1(name)));
      QVERIFY2(!image.isNull(), name);
      QVERIFY(image.width() >= 800 && image.height() >= 560);
      // Not a blank page: the chart drew something besides the white background.
      int coloured = 0;
      for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) coloured += image.pixel(x, y) != qRgb(255, 255, 255);
      QVERIFY2(coloured > 100, name);
    }

    QString shown;
    w.showError = [&](const QString&, const QString& text) { shown = text; };
    const QString missing = dir.filePath(QStringLiteral("none"));
    QVERIFY(w.savePngs(missing).contains(missing));
  }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
