// A large string grid read by an accessibility client: every cell's interface asked for and its
// text read (as a screen reader walking the chart does), then the grid destroyed, as closing the
// window does. The figures are the reading and the destruction, for grids of the chart's shape
// (many columns, a few dozen rows) with 5 500 to 44 000 cells read.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <memory>

#include "views/grid/string_grid.h"

using namespace duz;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_accessible";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    // Offscreen unless told otherwise: under a display with the AT-SPI bridge on
    // (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) the grid also sends its accessibility events.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto made = std::make_unique<QApplication>(argc, argv);
    QAccessible::setActive(true);
    // The AT-SPI bridge, where there is one, connects to its bus from the event loop.
    QElapsedTimer wait;
    wait.start();
    while (!QAccessible::isActive() && wait.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return made;
  }();
  return *a;
}

constexpr int kRows = 40;

void BM_ReadCellsThenDestroyGrid(benchmark::State& state) {
  app();
  const int cells = static_cast<int>(state.range(0));
  const int cols = cells / kRows + 1;
  double read_s = 0, destroy_s = 0;
  for (auto _ : state) {
    auto grid = std::make_unique<views::StringGrid>();
    grid->setColCount(cols + 1);
    grid->setRowCount(kRows + 1);
    grid->setTextSource([](int c, int r) { return QStringLiteral("%1-%2").arg(c).arg(r); });
    grid->resize(800, 600);
    grid->show();
    const auto t0 = std::chrono::steady_clock::now();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.get());
    qsizetype chars = 0;
    const int n = std::min(cells, table->childCount());
    for (int i = 0; i < n; ++i) {
      if (QAccessibleInterface* child = table->child(i)) chars += child->text(QAccessible::Name).size();
    }
    benchmark::DoNotOptimize(chars);
    const auto t1 = std::chrono::steady_clock::now();
    grid.reset();
    const auto t2 = std::chrono::steady_clock::now();
    read_s += std::chrono::duration<double>(t1 - t0).count();
    destroy_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cells"] = cells;
  state.counters["accessibility_active"] = QAccessible::isActive() ? 1 : 0;
  state.counters["read_s"] = read_s / n;
  state.counters["destroy_s"] = destroy_s / n;
}
BENCHMARK(BM_ReadCellsThenDestroyGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Arg(2000)->Arg(5500)
    ->Arg(11000)
    ->Arg(22000)
    ->Arg(200000);

}  // namespace
BENCHMARK_MAIN();
