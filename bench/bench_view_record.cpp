// The house record window on a full-capacity sample (100 founding houses from 1500): the whole
// record of the house with the most persons, with the future hidden and shown, the same with the
// visible rows painted, and the person detail of that house's largest generation block.
#include <benchmark/benchmark.h>

#include "bench_store.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "population/settings.h"
#include "views/house_record/house_record_window.h"

using namespace duz;

namespace {

struct Sample {
  int32_t house = 0;    // the house with the most persons in its blocks
  int32_t persons = 0;  // how many
  int32_t first = 0, last = 0;  // its largest block
};

const Sample& sample() {
  static const Sample result = [] {
    Store& s = bench::shared_store();
    RunHost host;
    FixedClock clock(s.Today + 0.5, 15001);
    BoxTexts boxes = initial_box_texts(s.dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(Box::FounderHouseCount)] = "100";
    boxes[static_cast<std::size_t>(Box::StartYear)] = "1500";
    create_sample(s, host, boxes, clock);
    Sample best;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      const TDateRec& house = s.Houses[static_cast<std::size_t>(h)];
      int32_t n = 0, widest = 0, first = 0, last = 0;
      for (std::size_t b = 0; b < house.block_ends.size(); ++b) {
        const int32_t size = house.block_ends[b] - house.block_starts[b] + 1;
        n += size;
        if (size > widest) widest = size, first = house.block_starts[b], last = house.block_ends[b];
      }
      if (n > best.persons) best = {h, n, first, last};
    }
    std::cerr << "sample: " << s.PersonCount - 1 << " persons, " << s.HouseCount << " houses; house " << best.house
              << " holds " << best.persons << " persons, its largest block " << best.first << " … " << best.last
              << "\n";
    return best;
  }();
  return result;
}

views::TForm4& window() {
  static FixedClock clock(bench::shared_store().Today + 0.5, 1);
  static views::TForm4* form = [] {
    auto* f = new views::TForm4(bench::shared_store(), clock);
    f->show();
    return f;
  }();
  return *form;
}

void BM_AllDisp(benchmark::State& state) {
  const Sample& smp = sample();
  views::TForm4& f = window();
  if (f.futureHidden() != (state.range(0) == 0)) f.Button1Click();
  for (auto _ : state) f.All_disp(smp.house);
  state.counters["rows"] = f.StringGrid1->rowCount() - 1;
}
BENCHMARK(BM_AllDisp)->Arg(0)->Arg(1)->ArgName("future")->Unit(benchmark::kMillisecond);

// What the user waits for: the listing and the first paint of the rows in view.
void BM_AllDispPainted(benchmark::State& state) {
  const Sample& smp = sample();
  views::TForm4& f = window();
  QPixmap target(f.size());
  for (auto _ : state) {
    f.All_disp(smp.house);
    QPainter p(&target);
    f.render(&p);
  }
}
BENCHMARK(BM_AllDispPainted)->Unit(benchmark::kMillisecond);

void BM_ShowBlock(benchmark::State& state) {
  const Sample& smp = sample();
  views::TForm4& f = window();
  for (auto _ : state) f.showBlock(smp.house, smp.first, smp.last);
  state.counters["rows"] = f.StringGrid1->rowCount() - 1;
}
BENCHMARK(BM_ShowBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
