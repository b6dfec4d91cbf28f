// The statistics window: its charts show the series of the sample, the pyramid with men to the
// left, every chart saved as a PNG file, a folder that cannot take them reported.
#include <QBarSet>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>

#include <map>
#include <memory>
#include <set>

#include "generation/statistics.h"
#include "population/settings.h"
#include "store_fixture.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;

namespace {

duz::test::StorePtr sample(const char* start_year = "1700", uint64_t seed = 21) {
  return duz::test::made_store(300'000, 3'000, duz::encode_date(2026, 12, 30), seed,
                               {{duz::Box::FounderHouseCount, "20"}, {duz::Box::StartYear, start_year}});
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
    QCOMPARE(sum, duz::Sample(*s).HouseCount);

    const auto* ages = qobject_cast<QAbstractBarSeries*>(w.chartView(2)->chart()->series().at(0));
    QCOMPARE(ages->count(), static_cast<int>(st.deaths.size()));
    // Each century's bars are its shares of deaths by age.
    for (std::size_t c = 0; c < st.deaths.size(); ++c) {
      double n = 0;
      for (int32_t k : st.deaths[c]) n += k;
      QCOMPARE(ages->barSets().at(static_cast<int>(c))->at(3), 100.0 * st.deaths[c][3] / n);
    }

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

  // The age bands end with the oldest death: no band after it stays empty in every century.
  void ageBandsEndWithTheOldestDeath() {
    auto s = sample();
    StatisticsWindow w;
    w.showSample(*s);
    const duz::SampleStatistics& st = w.statistics();
    const int bands = duz::age_bands_used(st);
    QVERIFY(bands < duz::SampleStatistics::kAgeBands);  // nobody reaches 90 in this sample
    auto* x = qobject_cast<QBarCategoryAxis*>(w.chartView(2)->chart()->axes(Qt::Horizontal).at(0));
    QVERIFY(x);
    QCOMPARE(x->count(), bands);
    QCOMPARE(x->categories().last(), QString::number((bands - 1) * 10));
    const auto* ages = qobject_cast<QAbstractBarSeries*>(w.chartView(2)->chart()->series().at(0));
    double last = 0;
    for (const QBarSet* set : ages->barSets()) {
      QCOMPARE(set->count(), bands);
      last += set->at(bands - 1);
    }
    QVERIFY(last > 0);
  }

  // A century keeps its colour from sample to sample, whatever century the sample begins in, and
  // the centuries of one sample differ.
  void centuriesKeepTheirColours() {
    auto colours = [](const duz::Sample& s) {
      StatisticsWindow w;
      w.showSample(s);
      std::map<QString, QColor> by_century;
      const auto* ages = qobject_cast<QAbstractBarSeries*>(w.chartView(2)->chart()->series().at(0));
      for (QBarSet* set : ages->barSets()) by_century[set->label().section(QLatin1Char(' '), 0, 0)] = set->color();
      return by_century;
    };
    const auto early = colours(*sample("1550", 5));
    const auto late = colours(*sample("1750", 21));
    QVERIFY(early.size() > late.size());
    int shared = 0;
    for (const auto& [century, colour] : late) {
      QVERIFY2(early.count(century), qPrintable(century));
      QCOMPARE(early.at(century), colour);
      ++shared;
    }
    QVERIFY(shared >= 3);
    std::set<QRgb> distinct;
    for (const auto& [century, colour] : early) distinct.insert(colour.rgb());
    QCOMPARE(distinct.size(), early.size());
  }

  // The vertical axes' titles stand upright: written horizontally over the top of the axis, the
  // toolkit's sideways title hidden.
  void verticalAxisTitlesAreUpright() {
    auto s = sample();
    StatisticsWindow w;
    w.showSample(*s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::pair<int, QString> titles[] = {
        {0, QStringLiteral("人")}, {1, QStringLiteral("家")}, {2, QStringLiteral("％")}, {3, QStringLiteral("年齢")}};
    for (const auto& [view, title] : titles) {
      QChart* chart = w.chartView(view)->chart();
      QAbstractAxis* axis = chart->axes(Qt::Vertical).at(0);
      QCOMPARE(axis->titleText(), title);
      QVERIFY(!axis->isTitleVisible());
      const QGraphicsSimpleTextItem* item = nullptr;
      for (QGraphicsItem* child : chart->childItems()) {
        if (child->data(StatisticsWindow::kAxisTitleKey).toBool()) item = dynamic_cast<QGraphicsSimpleTextItem*>(child);
      }
      QVERIFY2(item, qPrintable(title));
      QCOMPARE(item->text(), title);
      QVERIFY(item->isVisible());
      QCOMPARE(item->sceneTransform().isRotating(), false);
      // Over the top of the axis: above the plot area, at its left edge, inside the chart.
      const QRectF box = item->sceneBoundingRect();
      const QRectF plot = chart->mapRectToScene(chart->plotArea());
      QVERIFY2(box.bottom() <= plot.top(), qPrintable(title));
      QVERIFY2(box.right() <= plot.left() && box.right() > plot.left() - 20, qPrintable(title));
      QVERIFY(chart->mapRectToScene(chart->rect()).contains(box));
    }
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
