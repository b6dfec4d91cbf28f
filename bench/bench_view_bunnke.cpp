// The branch-house chart of the largest line of a full-capacity sample (100 founding houses from
// 1500): the chart command (depths over the line, then the chart filled and shown) and the first
// painting of the window, one zoom step, against one pass over the person table reading each record's house,
// the least any member scan of the sample costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bench_store.h"
#include "generation/kaimyou.h"
#include "generation/natal.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "views/branch_chart/branch_chart_window.h"

using namespace duz;

namespace {

struct Sample {
  Store& s = bench::shared_store();
  int32_t largest = 0;  // founding house of the line with the most houses
  int32_t line_houses = 0;

  Sample() {
    BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1500";
    FixedClock clock(s.Today, 1);
    RunHost host;
    create_sample(s, host, boxes, clock);
    std::map<int32_t, int32_t> size;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      int32_t top = h;
      while (s.Houses[static_cast<std::size_t>(top)].main_house > 0) top = s.Houses[static_cast<std::size_t>(top)].main_house;
      if (++size[top] > line_houses) {
        line_houses = size[top];
        largest = top;
      }
    }
  }
};

Sample& sample() {
  static Sample x;
  return x;
}

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_bunnke";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *a;
}

void BM_ChartOfLargestLine(benchmark::State& state) {
  app();
  Sample& x = sample();
  FixedClock clock(x.s.Today + 0.5, 1);
  views::Tform_bunnke form(x.s, clock);
  double open_s = 0, paint_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(views::show_line_chart(x.s, form, x.largest));
    auto t1 = std::chrono::steady_clock::now();
    QImage shot = form.grab().toImage();
    benchmark::DoNotOptimize(shot.constBits());
    auto t2 = std::chrono::steady_clock::now();
    open_s += std::chrono::duration<double>(t1 - t0).count();
    paint_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["persons"] = x.s.PersonCount - 1;
  state.counters["houses"] = x.s.HouseCount;
  state.counters["line_houses"] = x.line_houses;
  state.counters["columns"] = form.StringGrid1->colCount();
  state.counters["rows"] = form.StringGrid1->rowCount();
  state.counters["open_s"] = open_s / n;
  state.counters["paint_s"] = paint_s / n;
}
BENCHMARK(BM_ChartOfLargestLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One zoom step on that chart: every column and row resized, the window painted again.
void BM_ZoomStepOnLargestLine(benchmark::State& state) {
  app();
  Sample& x = sample();
  FixedClock clock(x.s.Today + 0.5, 1);
  views::Tform_bunnke form(x.s, clock);
  views::show_line_chart(x.s, form, x.largest);
  int step = 1;
  for (auto _ : state) {
    QWidget* viewport = form.StringGrid1->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent e(at, viewport->mapToGlobal(at), {}, {0, 120 * step}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
    step = -step;
    QImage shot = form.grab().toImage();
    benchmark::DoNotOptimize(shot.constBits());
  }
}
BENCHMARK(BM_ZoomStepOnLargestLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The reference: every person record's house read once.
void BM_ReadEveryPersonsHouse(benchmark::State& state) {
  Sample& x = sample();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t p = 1; p < x.s.PersonCount; ++p) sum += x.s.Persons[p].house;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadEveryPersonsHouse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
