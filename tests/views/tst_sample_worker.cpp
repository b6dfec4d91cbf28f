// The sample worker: jobs run in turn on another thread while the event loop goes on, the sample
// held at "saving" from the first job to the last and then given back as it was, the progress bar
// busy and then moving, a job of a closed window dropped, nothing begun while a run rewrites the
// sample. And the window commands that read the sample through it: each still gives its result,
// and while it works the commands that would change the sample are off.
#include <QAction>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "export/gedcom_export.h"
#include "export/register_csv.h"
#include "file_helpers.h"
#include "generation/statistics.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "program_fixture.h"
#include "temp_dir.h"
#include "views/main/main_menu.h"
#include "views/register/death_register_window.h"
#include "views/register/memorial_window.h"
#include "views/saving/sample_saver.h"
#include "views/saving/sample_worker.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;
using duz::test::TestProgram;
using duz::test::ui;
using State = SampleState::State;

namespace {

// Waits on the worker thread, at most a few seconds, until `flag` is set; whether it was.
bool wait_for(const std::atomic<bool>& flag) {
  for (int i = 0; i < 10'000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

// A program after a run of 12 houses from 1700, its worker idle.
std::unique_ptr<TestProgram> made_program() {
  auto p = std::make_unique<TestProgram>(200'000, 10'000, duz::encode_date(2026, 12, 30), 21);
  p->f().show();
  p->settings("12", "1700");
  QTest::mouseClick(ui(p->f()).Button6, Qt::LeftButton);
  p->f().worker().waitForIdle();
  return p;
}

}  // namespace

class TestSampleWorker : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The work runs while the event loop does: a timer of the UI thread fires while the work waits
  // for it. The jobs end in the order queued, each `done` on the UI thread after its work.
  void jobsRunInTurnWhileTheEventLoopGoesOn() {
    SampleState state;
    SampleWorker worker(state);
    QObject context;
    std::atomic<bool> fired{false};
    bool timerSeen = false;
    std::vector<int> ended;
    std::vector<std::thread::id> workThreads;
    QSignalSpy phases(&worker, &SampleWorker::phaseChanged);
    for (int k = 0; k < 3; ++k) {
      SampleWorker::Job job;
      job.phase = QStringLiteral("job %1").arg(k);
      job.work = [&, k](const SampleWorker::Progress&) {
        workThreads.push_back(std::this_thread::get_id());
        if (k == 0) timerSeen = wait_for(fired);
      };
      job.done = [&, k] {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        ended.push_back(k);
      };
      job.context = &context;
      QVERIFY(worker.start(std::move(job)));
    }
    QVERIFY(worker.busy());
    QCOMPARE(state.state(), State::Saving);
    QTimer::singleShot(0, [&] { fired = true; });
    worker.waitForIdle();
    QVERIFY(timerSeen);
    QCOMPARE(ended, (std::vector<int>{0, 1, 2}));
    for (std::thread::id id : workThreads) QVERIFY(id != std::this_thread::get_id());
    QCOMPARE(state.state(), State::Idle);
    QStringList said;
    for (const QList<QVariant>& p : phases) said << p.at(0).toString();
    QCOMPARE(said, (QStringList{QStringLiteral("job 0"), QStringLiteral("job 1"), QStringLiteral("job 2"), QString()}));
  }

  // From the first job to the end of the last the sample is "saving"; then it is what it was:
  // idle, or held by a paused run. While a run rewrites the sample no job begins.
  void theSampleIsHeldAndGivenBack() {
    struct Case {
      State before;
      bool accepted;
    };
    for (Case c : {Case{State::Idle, true}, Case{State::Paused, true}, Case{State::Running, false},
                   Case{State::Finishing, false}}) {
      SampleState state;
      state.set(c.before);
      SampleWorker worker(state);
      QObject context;
      bool done = false;
      QSignalSpy changes(&state, &SampleState::changed);
      SampleWorker::Job job;
      job.work = [](const SampleWorker::Progress&) {};
      job.done = [&] {
        // A job queued by the end of another runs before the sample is given back.
        SampleWorker::Job again;
        again.work = [](const SampleWorker::Progress&) {};
        again.done = [&] { done = true; };
        again.context = &context;
        QVERIFY(worker.start(std::move(again)));
        QCOMPARE(state.state(), State::Saving);
      };
      job.context = &context;
      QCOMPARE(worker.start(std::move(job)), c.accepted);
      worker.waitForIdle();
      QCOMPARE(done, c.accepted);
      QCOMPARE(state.state(), c.before);
      QCOMPARE(changes.count(), c.accepted ? 2 : 0);
    }
  }

  // The bar given with a job is busy until the work tells how far it is, then moves with it, and
  // is hidden at the end. A job whose context has gone is dropped.
  void progressAndDroppedJobs() {
    SampleState state;
    SampleWorker worker(state);
    QProgressBar bar;
    bar.hide();
    std::atomic<bool> told{false}, release{false};
    auto context = std::make_unique<QObject>();
    bool droppedDone = false;
    bool droppedWorked = false;
    SampleWorker::Job job;
    job.work = [&](const SampleWorker::Progress& progress) {
      wait_for(told);
      progress(1, 4);
      wait_for(release);
    };
    job.context = &bar;
    job.bar = &bar;
    QVERIFY(worker.start(std::move(job)));
    SampleWorker::Job dropped;
    dropped.work = [&](const SampleWorker::Progress&) { droppedWorked = true; };
    dropped.done = [&] { droppedDone = true; };
    dropped.context = context.get();
    QVERIFY(worker.start(std::move(dropped)));
    context.reset();

    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), 0);
    told = true;
    QTRY_COMPARE(bar.maximum(), 1000);
    QTRY_COMPARE(bar.value(), 250);
    release = true;
    worker.waitForIdle();
    QVERIFY(!bar.isVisible());
    QVERIFY(!droppedWorked && !droppedDone);
    QCOMPARE(state.state(), State::Idle);
  }

  // Each command that reads the sample through the worker: while it works the sample is held, the
  // commands that would change it are off and a run is refused; at its end the window is filled
  // or the file written as the direct call makes it, and the commands are on again.
  void windowCommandsGiveTheirResultAndHoldTheSample() {
    const std::unique_ptr<TestProgram> made = made_program();
    TestProgram& p = *made;
    QVERIFY(p.f().sampleState().idle());
    const duz::Sample s = p.sample();
    TForm2& reg = *p.w.form2;
    duz::test::TempDir dir("worker");
    SaveHooks hooks;
    hooks.chooseFile = [&](QWidget*, const QString&, const QString& suggested) {
      return QString::fromStdString((dir.path() / suggested.toStdString()).string());
    };
    hooks.showError = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
    reg.setSaveHooks(hooks);
    auto* saveCsv = p.f().findChild<QAction*>(QStringLiteral("saveCsv"));
    const int32_t house = 3;

    struct Command {
      const char* name;
      std::function<void()> start;
      std::function<void()> check;
    };
    const std::vector<Command> commands = {
        {"過去帳", [&] { QTest::mouseClick(ui(p.f()).kakochou, Qt::LeftButton); },
         [&] {
           QCOMPARE(reg.registerModel().persons(), duz::death_register(s, duz::RegisterOrder::by_death));
           QCOMPARE(reg.StringGrid1->colCount(), reg.registerModel().count());
         }},
        {"檀家分け", [&] { QTest::mouseClick(reg.Button2, Qt::LeftButton); },
         [&] { QCOMPARE(reg.registerModel().persons(), duz::death_register(s, duz::RegisterOrder::by_house)); }},
        {"過去帳CSV保存", [&] { QTest::mouseClick(reg.Button3, Qt::LeftButton); },
         [&] {
           QVERIFY(duz::write_register_csv(s, reg.registerModel().persons(), dir.path() / "ref.csv").ok);
           QCOMPARE(duz::test::read_all(dir.path() / "kakochou.csv"), duz::test::read_all(dir.path() / "ref.csv"));
         }},
        {"年忌法要", [&] { QTest::mouseClick(reg.Button4, Qt::LeftButton); },
         [&] {
           MemorialWindow& m = *reg.memorialWindow();
           const auto expected = duz::memorials_of_year(s, reg.registerModel().persons(), m.year());
           QVERIFY(!expected.empty());
           QCOMPARE(m.model().rowCount(), static_cast<int>(expected.size()));
           QCOMPARE(m.CountLabel->text(), QStringLiteral("法要件数 = %1").arg(expected.size()));
         }},
        {"年忌法要CSV保存", [&] { QTest::mouseClick(reg.memorialWindow()->SaveButton, Qt::LeftButton); },
         [&] {
           MemorialWindow& m = *reg.memorialWindow();
           const std::string name = QStringLiteral("nenki_%1.csv").arg(m.year()).toStdString();
           // Every house's first address line is the main window's box.
           const std::string address1 = duz::sj(ui(p.f()).jyuusyo1->text().toStdString());
           QVERIFY(!address1.empty());
           QVERIFY(duz::write_memorial_csv(s, m.model().memorials(), address1, dir.path() / "ref.csv").ok);
           QCOMPARE(duz::test::read_all(dir.path() / name), duz::test::read_all(dir.path() / "ref.csv"));
         }},
        {"統計グラフ", [&] { p.f().findChild<QAction*>(QStringLiteral("showStatistics"))->trigger(); },
         [&] {
           StatisticsWindow& w = *p.f().mainMenu().statistics();
           QCOMPARE(w.statistics().alive, duz::sample_statistics(s).alive);
           QVERIFY(w.SaveButton->isEnabled());
           QVERIFY(w.SummaryLabel->text().startsWith(QStringLiteral("記録数")));
         }},
        {"GEDCOM",
         [&] {
           p.f().mainMenu().saver().saveLine(house, QString(), QString(),
                                             QString::fromStdString((dir.path() / "line.ged").string()));
         },
         [&] { QCOMPARE(duz::test::read_all(dir.path() / "line.ged"), duz::line_gedcom(s, house, {})); }},
    };
    for (const Command& c : commands) {
      c.start();
      // Nothing of its end is handled before the event loop runs again.
      QVERIFY2(p.f().worker().busy(), c.name);
      QCOMPARE(p.f().sampleState().state(), State::Saving);
      for (QWidget* b : {static_cast<QWidget*>(ui(p.f()).Button6), static_cast<QWidget*>(ui(p.f()).kakochou),
                         static_cast<QWidget*>(ui(p.f()).Button4)}) {
        QVERIFY2(!b->isEnabled(), c.name);
      }
      QVERIFY2(!saveCsv->isEnabled(), c.name);
      // The main window's message bar names what is being done.
      QCOMPARE(ui(p.f()).StatusBar1->currentMessage(), p.f().worker().phase() + QStringLiteral("…"));
      QVERIFY2(!p.f().run().createSample(), c.name);
      p.f().worker().waitForIdle();
      QVERIFY2(p.f().sampleState().idle(), c.name);
      QVERIFY2(ui(p.f()).Button6->isEnabled() && ui(p.f()).kakochou->isEnabled(), c.name);
      const QString message = ui(p.f()).StatusBar1->currentMessage();
      QVERIFY2(message.isEmpty() || message.startsWith(QStringLiteral("保存しました")), qPrintable(message));
      c.check();
    }
  }

  // The statistics window while its figures are computed, for looking at.
  void statisticsWhileComputed() {
    const std::unique_ptr<TestProgram> made = made_program();
    TestProgram& p = *made;
    p.f().mainMenu().showStatistics();
    StatisticsWindow& w = *p.f().mainMenu().statistics();
    QCOMPARE(w.SummaryLabel->text(), QStringLiteral("集計中"));
    QVERIFY(w.progressBar()->isVisible());
    QVERIFY(!w.SaveButton->isEnabled());
    QVERIFY(w.statistics().alive.empty());
    if (const QByteArray shots = qgetenv("DUZ_SCREENSHOTS"); !shots.isEmpty()) {
      w.grab().save(QString::fromUtf8(shots) + QStringLiteral("/statistics_computing.png"));
    }
    p.f().worker().waitForIdle();
    QVERIFY(!w.progressBar()->isVisible());
    QVERIFY(!w.statistics().alive.empty());
  }
};

QTEST_MAIN(TestSampleWorker)
#include "tst_sample_worker.moc"
