// The one "sample in use" state as the main window goes through a run, a pause, the resume, the
// end of the stage and a save: the states it takes in order, and what every part does meanwhile
// (the chart link, the menu, the house list, a second start).
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "main_ui.h"
#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "popup_ui.h"
#include "program_fixture.h"
#include "views/main/chart_endpoint.h"
#include "views/main/house_browser.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/main/progress_popup.h"
#include "views/main/sample_state.h"
#include "views/saving/sample_saver.h"

using namespace duz::views;
using duz::test::ui;
using State = SampleState::State;

namespace {

constexpr uint64_t kSeed = 4711;
const duz::TDateTime kNow = duz::encode_date(2024, 5, 1) + 13.0 / 24;

struct Program : duz::test::TestProgram {
  Program() : TestProgram(200'000, 10'000, kNow, kSeed) {
    f().show();
    settings("40", "1700");
    // Events pass before every person of the branch stage.
    f().run().host().setYieldInterval(0);
  }
  const SampleState& state() { return f().sampleState(); }

  // Whether the chart program's automatic request was turned away (the list's row untouched, the
  // status bar saying why) rather than served.
  bool chartRequestRefused() {
    ui(f()).StatusBar1->clearMessage();
    const int row = ui(f()).StringGrid2->row();
    const auto answer = f().chartLink().link().copydata_uke(1, std::string_view("jidou\0", 6));
    return answer == std::optional<std::int64_t>(0) && ui(f()).StringGrid2->row() == row &&
           ui(f()).StatusBar1->currentMessage().contains(QStringLiteral("作業中"));
  }
  // Whether the menu offers saving the sample, as it decides when opened.
  bool menuOffersSaving() {
    QAction* csv = f().findChild<QAction*>(QStringLiteral("saveCsv"));
    Q_EMIT qobject_cast<QMenu*>(csv->parent())->aboutToShow();
    return csv->isEnabled();
  }
  // A second start of the create-sample operation, as the button's click handler makes it;
  // whether it ran.
  bool secondStartRan() {
    const int32_t persons = sample().PersonCount;
    const State before = state().state();
    f().Button2Click();
    return sample().PersonCount != persons || state().state() != before;
  }
};

// What the parts do in one state, looked at once from inside the event loop.
struct Seen {
  bool chartRefused = false;
  bool menuOffersSaving = true;
  bool secondStartRan = true;
};

}  // namespace

class TestSampleState : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void changesAreAnnouncedOnce() {
    SampleState s;
    QSignalSpy changes(&s, &SampleState::changed);
    QVERIFY(s.idle());
    s.set(State::Running);
    s.set(State::Running);
    s.set(State::Finishing);
    s.set(State::Idle);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.at(1).at(0).value<State>(), State::Finishing);
    struct Case {
      State state;
      bool idle, runInProgress;
    };
    for (const Case c : {Case{State::Idle, true, false}, Case{State::Running, false, true},
                         Case{State::Paused, false, false}, Case{State::Finishing, false, true},
                         Case{State::Saving, false, false}}) {
      s.set(c.state);
      QCOMPARE(s.idle(), c.idle);
      QCOMPARE(s.runInProgress(), c.runInProgress);
    }
  }

  void runPauseResumeFinishAndSave() {
    Program p;
    QSignalSpy changes(&p.state(), &SampleState::changed);
    TForm5& popup = *p.w.form5;
    std::map<State, Seen> seen;
    // Each state's parts looked at the first time events pass in it; the stage paused once it
    // is well under way.
    bool pauseClicked = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const State now = p.state().state();
      if (now == State::Idle || seen.count(now)) return;
      Seen& s = seen[now];
      s.chartRefused = p.chartRequestRefused();
      s.menuOffersSaving = p.menuOffersSaving();
      s.secondStartRan = p.secondStartRan();
      if (now == State::Running && !pauseClicked) {
        pauseClicked = true;
        ui(popup).Button2->click();
      }
    });
    probe.start();

    QTest::mouseClick(ui(p.f()).Button6, Qt::LeftButton);
    // Paused: the stage stopped after its results were shown, the names and links made meanwhile.
    QVERIFY(pauseClicked);
    QCOMPARE(p.state().state(), State::Paused);
    QCOMPARE(ui(popup).Button2->text(), QStringLiteral("処理再開"));
    QTRY_VERIFY(seen.count(State::Paused) == 1);
    // A selection in the house list shows nothing of the half-made sample.
    const int32_t shown = p.f().browser().memberGridModel().house();
    ui(p.f()).StringGrid2->setRow(ui(p.f()).StringGrid2->row() == 2 ? 3 : 2);
    QCOMPARE(p.f().browser().memberGridModel().house(), shown);
    QTemporaryDir dir;
    QVERIFY(!p.f().mainMenu().saver().save(SampleSaver::Format::Csv, dir.path()));

    // Resumed to the end of the stage: running, then idle again.
    seen.erase(State::Running);
    QTest::mouseClick(ui(popup).Button2, Qt::LeftButton);
    QVERIFY(!p.f().run().lastOutcome().paused);
    QCOMPARE(p.state().state(), State::Idle);
    QVERIFY(seen.count(State::Running) == 1);
    QVERIFY(p.menuOffersSaving());

    // Saved: saving until the worker is done, idle after.
    QVERIFY(p.f().mainMenu().saver().save(SampleSaver::Format::Csv, dir.path()));
    QCOMPARE(p.state().state(), State::Saving);
    QTRY_VERIFY(seen.count(State::Saving) == 1);
    QTRY_VERIFY_WITH_TIMEOUT(p.state().idle(), 20'000);
    probe.stop();
    QVERIFY(p.menuOffersSaving());

    QList<State> order;
    for (const QList<QVariant>& c : changes) order << c.at(0).value<State>();
    QCOMPARE(order, (QList<State>{State::Running, State::Finishing, State::Paused, State::Running, State::Idle,
                                  State::Saving, State::Idle}));
    for (const auto& [state, s] : seen) {
      const char* name = SampleState::staticMetaObject.enumerator(0).valueToKey(int(state));
      QVERIFY2(s.chartRefused, name);
      QVERIFY2(!s.menuOffersSaving, name);
      QVERIFY2(!s.secondStartRan, name);
    }
    QCOMPARE(seen.size(), std::size_t(4));  // running, finishing, paused, saving
  }
};

QTEST_MAIN(TestSampleState)
#include "tst_sample_state.moc"
