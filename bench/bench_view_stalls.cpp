// The longest stall of the UI thread while a window command runs on a full sample (100 founding
// houses from 1450 by default), on the offscreen platform. A timer beats every 10 ms on the UI
// thread; a command is started from the event loop, and the loop runs until the command's result
// is there (the window filled, the file written) and the program is idle again. The longest gap
// between two beats is the longest time the windows could not answer.
//
// Also measured: a whole run with the register, memorial and statistics windows open or closed
// (the longest stall at its end, from the last beat of its last steps to the program being idle
// with every open window refilled, and the longest within its stages and its last steps), and the
// database save's progress bar (the longest time it stood still).
//
// Usage: bench_view_stalls [founders [start-year [repetitions]]]; QT_QPA_PLATFORM=offscreen is set.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generation/branches.h"
#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/grid/string_grid.h"
#include "views/house_record/house_record_window.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/main/sample_state.h"
#include "views/register/death_register_window.h"
#include "views/register/memorial_window.h"
#include "views/saving/sample_saver.h"
#include "views/statistics/statistics_window.h"

using namespace duz;
using namespace duz::views;

namespace {

// Beats on the UI thread and keeps the time of each, with the sample's state at that beat.
class Heartbeat {
 public:
  struct Beat {
    qint64 ns;
    SampleState::State state;
  };
  explicit Heartbeat(const SampleState& state) : state_(state) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { beats_.push_back({clock_.nsecsElapsed(), state_.state()}); });
    clock_.start();
  }
  void start() {
    beats_.clear();
    beats_.push_back({clock_.nsecsElapsed(), state_.state()});
    timer_.start();
  }
  void stop() { timer_.stop(); }
  const std::vector<Beat>& beats() const { return beats_; }
  qint64 now() const { return clock_.nsecsElapsed(); }
  // The longest gap between beats from the beat at `from` on, in milliseconds.
  static double longest(const std::vector<Beat>& b, std::size_t from = 0) {
    qint64 most = 0;
    for (std::size_t i = from + 1; i < b.size(); ++i) most = std::max(most, b[i].ns - b[i - 1].ns);
    return static_cast<double>(most) / 1e6;
  }

 private:
  const SampleState& state_;
  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<Beat> beats_;
};

struct Bench {
  std::unique_ptr<Store> store = std::make_unique<Store>();
  FixedClock clock{encode_date(2026, 12, 30) + 0.4, 1};
  AppWindows w;
  std::unique_ptr<Heartbeat> beat;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "duzavuru-bench-stalls";
  int32_t largestLine = 0;

  Bench(const char* founders, const char* startYear) {
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    w = create_windows(*store, clock, o);
    f().show();
    f().findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(founders));
    f().findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromUtf8(startYear));
    beat = std::make_unique<Heartbeat>(f().sampleState());
    std::filesystem::create_directories(dir);
    SaveHooks hooks;
    hooks.chooseFile = [this](QWidget*, const QString&, const QString& suggested) {
      return QString::fromStdString((dir / suggested.toStdString()).string());
    };
    hooks.showError = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    w.form2->setSaveHooks(hooks);
    f().mainMenu().saver().showError = [](const QString&, const QString& text) {
      std::fprintf(stderr, "error: %s\n", qPrintable(text));
    };
  }
  TForm1& f() { return *w.form1; }

  // Runs the event loop until `done` holds and the sample is idle again.
  void settle(const std::function<bool()>& done) {
    while (!(done() && f().sampleState().idle())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A little longer, for whatever the end posts.
    const qint64 until = beat->now() + 100'000'000;
    while (beat->now() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }

  // The longest stall from starting `command` until `done`, in milliseconds.
  double stall(const std::function<void()>& command, const std::function<bool()>& done) {
    beat->start();
    bool started = false;
    QTimer::singleShot(20, [&] {
      command();
      started = true;
    });
    settle([&] { return started && done(); });
    beat->stop();
    return Heartbeat::longest(beat->beats());
  }

  void run() {
    f().findChild<QPushButton*>(QStringLiteral("Button6"))->click();
    settle([] { return true; });
  }

  struct RunStalls {
    double end = 0;        // from the last beat of its last steps on
    double running = 0;    // begun while a stage ran
    double finishing = 0;  // begun during its last steps
  };
  // A whole run's longest stalls, in milliseconds.
  RunStalls runStalls(const std::function<bool()>& refilled) {
    beat->start();
    bool started = false;
    QTimer::singleShot(20, [&] {
      f().findChild<QPushButton*>(QStringLiteral("Button6"))->click();
      started = true;
    });
    settle([&] { return started && refilled(); });
    beat->stop();
    const auto& b = beat->beats();
    std::size_t lastRewriting = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (b[i].state == SampleState::State::Running || b[i].state == SampleState::State::Finishing) lastRewriting = i;
    }
    RunStalls r;
    r.end = Heartbeat::longest(b, lastRewriting);
    for (std::size_t i = 1; i <= lastRewriting; ++i) {
      const double gap = static_cast<double>(b[i].ns - b[i - 1].ns) / 1e6;
      if (b[i - 1].state == SampleState::State::Finishing)
        r.finishing = std::max(r.finishing, gap);
      else
        r.running = std::max(r.running, gap);
    }
    return r;
  }

  // The database save: the longest stall and the longest time its progress bar stood still.
  std::pair<double, double> databaseSave() {
    const QString file = QString::fromStdString((dir / "sample.db").string());
    std::filesystem::remove(dir / "sample.db");
    SampleSaver& saver = f().mainMenu().saver();
    qint64 lastChange = 0, flat = 0;
    int lastValue = -1;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const int v = saver.progressDialog()->value();
      const qint64 t = beat->now();
      if (v != lastValue) {
        if (lastValue >= 0) flat = std::max(flat, t - lastChange);
        lastValue = v;
        lastChange = t;
      }
    });
    bool ended = false;
    QObject::connect(&saver, &SampleSaver::finished, &watch, [&](bool, const QString&) {
      flat = std::max(flat, beat->now() - lastChange);
      ended = true;
    });
    const double ms = stall(
        [&] {
          lastChange = beat->now();
          watch.start();
          saver.save(SampleSaver::Format::Sqlite, file);
        },
        [&] { return ended; });
    watch.stop();
    return {ms, static_cast<double>(flat) / 1e6};
  }
};

struct Figure {
  std::string name;
  std::vector<double> ms;
};

void print(const std::vector<Figure>& figures) {
  std::printf("%9s %9s %9s  %s\n", "min ms", "median ms", "max ms", "command");
  for (Figure f : figures) {
    std::sort(f.ms.begin(), f.ms.end());
    std::printf("%9.1f %9.1f %9.1f  %s\n", f.ms.front(), f.ms[f.ms.size() / 2], f.ms.back(), f.name.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const char* founders = argc > 1 ? argv[1] : "100";
  const char* startYear = argc > 2 ? argv[2] : "1450";
  const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
  Bench b(founders, startYear);
  b.run();
  std::fprintf(stderr, "sample: %d houses, %d persons\n", b.store->HouseCount, b.store->PersonCount - 1);
  // The founding house with the most branch houses below it.
  make_bunnke_suu(*b.store, 1);
  for (int32_t h = 1; h <= b.store->HouseCount; ++h) {
    const TDateRec& house = b.store->Houses[static_cast<std::size_t>(h)];
    if (house.main_house == 0 &&
        (b.largestLine == 0 ||
         house.branch_count > b.store->Houses[static_cast<std::size_t>(b.largestLine)].branch_count))
      b.largestLine = h;
  }

  std::vector<Figure> figures;
  auto add = [&](const std::string& name, double ms) {
    auto it = std::find_if(figures.begin(), figures.end(), [&](const Figure& f) { return f.name == name; });
    if (it == figures.end())
      figures.push_back({name, {ms}});
    else
      it->ms.push_back(ms);
  };
  TForm2& reg = *b.w.form2;
  auto registerFilled = [&] { return reg.isVisible() && reg.registerModel().count() > 0; };
  auto exists = [&](const char* name) { return [&b, name] { return std::filesystem::exists(b.dir / name); }; };
  auto remove = [&](const char* name) { std::filesystem::remove(b.dir / name); };
  for (int r = 0; r < repetitions; ++r) {
    // Closed across a run, the register is made anew when it opens.
    reg.hide();
    if (auto* m = reg.memorialWindow()) m->hide();
    if (auto* s = b.f().mainMenu().statistics()) s->hide();
    const Bench::RunStalls closed = b.runStalls([] { return true; });
    add("run's end, windows closed", closed.end);
    add("run: a stage (founding, branches)", closed.running);
    add("run: its last steps (names, natal links)", closed.finishing);

    add("過去帳 (register window opens)",
        b.stall([&] { b.f().findChild<QPushButton*>(QStringLiteral("kakochou"))->click(); }, registerFilled));
    add("死亡順/檀家分け (register reordered)", b.stall([&] { reg.Button2->click(); }, [] { return true; }));
    reg.Button1->click();
    b.settle([] { return true; });
    remove("kakochou.csv");
    add("過去帳CSV保存 (register CSV)", b.stall([&] { reg.Button3->click(); }, exists("kakochou.csv")));
    add("年忌法要 (memorial window opens)",
        b.stall([&] { reg.Button4->click(); },
                [&] { return reg.memorialWindow() && reg.memorialWindow()->isVisible(); }));
    MemorialWindow& mem = *reg.memorialWindow();
    const int year = mem.year();
    add("年忌法要 year changed", b.stall([&] { mem.setYear(year - 1); }, [] { return true; }));
    mem.setYear(year);
    b.settle([] { return true; });
    remove(qPrintable(QStringLiteral("nenki_%1.csv").arg(year)));
    const std::string nenki = QStringLiteral("nenki_%1.csv").arg(year).toStdString();
    add("年忌法要CSV保存 (memorial CSV)",
        b.stall([&] { mem.saveCsv(); }, [&] { return std::filesystem::exists(b.dir / nenki); }));
    add("統計グラフ (statistics open)", b.stall([&] { b.f().mainMenu().showStatistics(); },
                                                [&] {
                                                  StatisticsWindow* s = b.f().mainMenu().statistics();
                                                  return s && s->isVisible() && !s->statistics().alive.empty();
                                                }));
    remove("line.ged");
    const QString ged = QString::fromStdString((b.dir / "line.ged").string());
    add("GEDCOM of the largest line",
        b.stall([&] { b.f().mainMenu().saver().saveLine(b.largestLine, {}, {}, ged); }, exists("line.ged")));
    // The branch chart and the record window of the largest line's founding house.
    b.f().findChild<StringGrid*>(QStringLiteral("StringGrid2"))->setRow(b.largestLine);
    add("分家図 (branch chart of the largest line)",
        b.stall([&] { b.f().findChild<QPushButton*>(QStringLiteral("bunnke_zu"))->click(); },
                [&] { return b.w.bunnke->isVisible(); }));
    b.w.bunnke->hide();
    add("詳細 (record window of its founding house)",
        b.stall([&] { b.f().findChild<QPushButton*>(QStringLiteral("syousai"))->click(); },
                [&] { return b.w.form4->isVisible(); }));
    b.w.form4->hide();
    const auto db = b.databaseSave();
    add("DB保存 (database save)", db.first);
    add("DB保存: progress bar standing still", db.second);

    // The windows left open across a run are refilled at its end.
    const auto open = b.runStalls([&] {
      StatisticsWindow* s = b.f().mainMenu().statistics();
      return registerFilled() && s && !s->statistics().alive.empty();
    });
    add("run's end, register/memorial/statistics open", open.end);
  }
  print(figures);
  std::filesystem::remove_all(b.dir);
  return 0;
}
