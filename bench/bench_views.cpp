// The main window with a full-capacity sample (100 founding houses from 1500, made by clicking the
// create-sample button on the offscreen platform): filling the full house list, showing the
// largest house's members, the branch listing of the largest line with its count, and opening the
// "存続家" list. Each figure includes drawing the grids involved once.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <iostream>
#include <memory>

#include "generation/branches.h"
#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "views/grid/string_grid.h"
#include "views/main/house_browser.h"
#include "views/main/main_window.h"

using namespace duz;
using namespace duz::views;

namespace {

struct Program {
  std::unique_ptr<Store> store = std::make_unique<Store>();
  FixedClock clock{encode_date(2026, 12, 30) + 0.4, 1};
  AppWindows w;
  StringGrid* list = nullptr;
  StringGrid* members = nullptr;
  int32_t largestHouse = 0;  // the house with the most persons in its blocks
  int32_t largestLine = 0;   // the founding house with the most branch houses below it

  Program() {
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    w = create_windows(*store, clock, o);
    TForm1& f = *w.form1;
    f.show();
    f.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("100"));
    f.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("1500"));
    list = f.findChild<StringGrid*>(QStringLiteral("StringGrid2"));
    members = f.findChild<StringGrid*>(QStringLiteral("StringGrid1"));
    const auto t0 = std::chrono::steady_clock::now();
    f.findChild<QPushButton*>(QStringLiteral("Button6"))->click();
    std::cerr << "sample: " << store->HouseCount << " houses, " << store->PersonCount - 1 << " persons in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() << " s\n";
    std::size_t most = 0;
    for (int32_t h = 1; h <= store->HouseCount; ++h) {
      const TDateRec& house = store->Houses[static_cast<std::size_t>(h)];
      std::size_t n = 0;
      for (std::size_t b = 0; b < house.block_ends.size(); ++b) n += house.block_ends[b] - house.block_starts[b] + 1;
      if (n > most) {
        most = n;
        largestHouse = h;
      }
    }
    make_bunnke_suu(*store, 1);
    for (int32_t h = 1; h <= store->HouseCount; ++h) {
      const TDateRec& house = store->Houses[static_cast<std::size_t>(h)];
      if (house.main_house == 0 &&
          (largestLine == 0 || house.branch_count > store->Houses[static_cast<std::size_t>(largestLine)].branch_count))
        largestLine = h;
    }
    std::cerr << "largest house " << largestHouse << " (" << most << " persons), largest line " << largestLine << " ("
              << store->Houses[static_cast<std::size_t>(largestLine)].branch_count << " branch houses)\n";
  }
  TForm1& f() { return *w.form1; }
};

// Made by main after the application and destroyed before it, since the windows need it.
Program* g_program = nullptr;

Program& program() { return *g_program; }

void BM_FullListFill(benchmark::State& state) {
  Program& p = program();
  for (auto _ : state) {
    p.f().browser().disp_kojinn();
    p.list->viewport()->repaint();
  }
}
BENCHMARK(BM_FullListFill)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectLargestHouse(benchmark::State& state) {
  Program& p = program();
  p.f().browser().disp_kojinn();
  for (auto _ : state) {
    state.PauseTiming();
    p.list->setRow(1);
    state.ResumeTiming();
    p.list->setRow(p.largestHouse);
    p.members->viewport()->repaint();
  }
}
BENCHMARK(BM_SelectLargestHouse)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BranchListingOfTheLargestLine(benchmark::State& state) {
  Program& p = program();
  Store& s = *p.store;
  auto* extract = p.f().findChild<QPushButton*>(QStringLiteral("Button1"));
  for (auto _ : state) {
    state.PauseTiming();
    p.f().browser().disp_kojinn();
    p.list->setRow(p.largestLine);
    // Uncounted, as a sample of 10 000 houses or more leaves every house.
    for (int32_t h = 1; h <= s.HouseCount; ++h) s.Houses[static_cast<std::size_t>(h)].branch_count = -1;
    state.ResumeTiming();
    extract->click();
    p.list->viewport()->repaint();
  }
  state.counters["rows"] = p.list->rowCount() - 1;
}
BENCHMARK(BM_BranchListingOfTheLargestLine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SurvivingListOpens(benchmark::State& state) {
  Program& p = program();
  auto* combo = p.f().findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  for (auto _ : state) {
    combo->showPopup();
    combo->view()->viewport()->repaint();
    state.PauseTiming();
    combo->hidePopup();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["items"] = combo->count();
}
BENCHMARK(BM_SurvivingListOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  auto made = std::make_unique<Program>();
  g_program = made.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
