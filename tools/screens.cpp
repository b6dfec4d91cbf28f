// Screenshots of the windows, for the README: the program started with a fixed clock and seed,
// one sample made with "ｻﾝﾌﾟﾙ作成", the founding house of the largest line selected, and then
// the main window, the house record window ("詳細"), the branch-house chart ("分家図"), the death
// register ("過去帳") and the statistics (表示 → 統計グラフ) each opened by its command and saved as
// a PNG file. Run it on the offscreen platform (scripts/screenshots.sh does):
//
//   duzavuru-screens OUTDIR
//
// The same program, dictionaries and fonts give the same pictures.
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "population/sample.h"
#include "population/store_ptr.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/grid/string_grid.h"
#include "views/house_record/house_record_window.h"
#include "views/main/main_window.h"
#include "views/messages/messages.h"
#include "views/register/death_register_window.h"
#include "views/statistics/statistics_window.h"

namespace {

using duz::views::TForm1;

[[noreturn]] void fail(const char* what, const char* name = "") {
  std::fprintf(stderr, "duzavuru-screens: %s%s\n", what, name);
  std::exit(1);
}

// Lets the windows finish what a command started: the events it posted, any worker thread of Qt's
// pool, the drawing; a short quiet spell ends it.
void settle() {
  QDeadlineTimer limit(120'000);
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 300) {
    if (limit.hasExpired()) fail("the windows did not settle within 120 s");
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QThreadPool::globalInstance()->activeThreadCount() > 0) quiet.restart();
  }
}

template <class T>
T* named(const QWidget& root, const char* name) {
  T* w = root.findChild<T*>(QString::fromUtf8(name));
  if (!w) fail("no control ", name);
  return w;
}

void click(const TForm1& f, const char* button) {
  QPushButton* b = named<QPushButton>(f, button);
  if (!b->isEnabled()) fail("disabled button ", button);
  b->click();
  settle();
}

void save(QWidget* window, const QDir& out, const char* file) {
  if (!window || !window->isVisible()) fail("no window shown for ", file);
  window->raise();
  settle();
  if (!window->grab().save(out.filePath(QString::fromUtf8(file)))) fail("cannot write ", file);
  std::printf("%s\n", qPrintable(out.filePath(QString::fromUtf8(file))));
}

// The founding house whose line holds the most houses: the richest branch-house chart.
int32_t largest_line(const duz::Sample& s) {
  std::map<int32_t, int32_t> size;
  int32_t best = 1;
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    int32_t top = h;
    while (s.Houses[static_cast<std::size_t>(top)].main_house > 0)
      top = s.Houses[static_cast<std::size_t>(top)].main_house;
    if (++size[top] > size[best]) best = top;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) fail("usage: duzavuru-screens OUTDIR");
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) fail("cannot make the output folder");
  duz::views::install_japanese(app);

  // A sample of 20 founding houses from 1700, made on 30 December 2026 with seed 1.
  const duz::StorePtr store = duz::new_store(400'000, 20'000);
  duz::FixedClock clock(duz::encode_date(2026, 12, 30) + 0.4, 1);
  duz::views::AppWindows w = duz::views::create_windows(*store, clock);
  TForm1& f = *w.form1;
  f.show();
  settle();
  named<QLineEdit>(f, "Edit1")->setText(QStringLiteral("20"));
  named<QLineEdit>(f, "Edit2")->setText(QStringLiteral("1700"));
  click(f, "Button6");
  while (!f.sampleState().idle()) settle();
  if (duz::Sample(*store).HouseCount == 0) fail("the run made no houses");

  // The largest line's founding house, chosen in the house list as a user clicks it.
  const int32_t house = largest_line(*store);
  duz::views::StringGrid& list = *named<duz::views::StringGrid>(f, "StringGrid2");
  for (int r = list.fixedRows(); r < list.rowCount() && f.browser().selectedHouse() != house; ++r) list.setRow(r);
  if (f.browser().selectedHouse() != house) fail("the largest line's house is not in the list");
  settle();
  save(&f, out, "main.png");

  click(f, "syousai");
  save(w.form4, out, "house_record.png");
  click(f, "bunnke_zu");
  save(w.bunnke, out, "branch_chart.png");
  click(f, "kakochou");
  save(w.form2, out, "register.png");

  QAction* statistics = f.findChild<QAction*>(QStringLiteral("showStatistics"));
  if (!statistics || !statistics->isEnabled()) fail("no statistics command");
  statistics->trigger();
  settle();
  save(f.mainMenu().statistics(), out, "statistics.png");
  return 0;
}
