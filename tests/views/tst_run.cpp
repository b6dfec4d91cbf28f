// The create-sample run started from the main window: the busy state while it goes on, the
// results at its end, pause, resume and stop from the progress popup, full tables, and the
// surviving-house list.
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "generation/extinction.h"
#include "generation/run.h"
#include "main_ui.h"
#include "platform/number_text.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/fields.h"
#include "population/startup.h"
#include "population/store.h"
#include "popup_ui.h"
#include "program_fixture.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/main/house_list.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/main/progress_popup.h"
#include "views/register/death_register_window.h"
#include "views/saving/sample_saver.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

constexpr uint64_t kSeed = 4711;
const duz::TDateTime kNow = duz::encode_date(2024, 5, 1) + 13.0 / 24;

QString dictDir() { return QStringLiteral(DUZ_DICT_DIR); }
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString thousands(int64_t n) { return q(duz::format_thousands(n)); }

// A started program on a store of the given capacities, its main window shown.
struct Program : duz::test::TestProgram {
  int houseListFills = 0;

  Program(int32_t persons, int32_t houses) : TestProgram(persons, houses, kNow, kSeed) {
    // Every fill of the full house list, the one a finished stage makes.
    QObject::connect(f().findChild<HouseListModel*>(), &QAbstractItemModel::modelReset, [this] {
      if (f().findChild<HouseListModel*>()->fullList()) ++houseListFills;
    });
    f().show();
  }
  TForm5& popup() { return *w.form5; }
};

// The same operation through the core alone, on a store like the program's.
std::unique_ptr<duz::Store> referenceStore(const duz::Store& like) {
  auto s = std::make_unique<duz::Store>(like.person_capacity(), like.house_capacity());
  duz::FixedClock clock(like.Today, kSeed);
  const duz::LoadResult r = duz::start_up(*s, std::filesystem::path(dictDir().toStdString()), clock);
  if (!r.ok) qFatal("%s", r.message.c_str());
  return s;
}

// A quiet host that asks for a pause or a stop while the branch stage yields before the person at
// a given cursor, as a click on the popup does.
class ScriptedHost final : public duz::RunHost {
 public:
  explicit ScriptedHost(duz::Store& s) : s_(s) {}
  std::map<int32_t, char> requests;  // cursor → 'p' pause, 's' stop
  void yield() override {
    auto it = requests.find(s_.gen.BranchCursor);
    if (it == requests.end()) return;
    (it->second == 'p' ? s_.requests.PauseRequested : s_.requests.AbortRequested) = 1;
  }

 private:
  duz::Store& s_;
};

// The first field in which two samples differ, or an empty text.
QString firstDifference(const duz::Store& a, const duz::Store& b) {
  if (a.PersonCount != b.PersonCount) return QStringLiteral("PersonCount %1 / %2").arg(a.PersonCount).arg(b.PersonCount);
  if (a.HouseCount != b.HouseCount) return QStringLiteral("HouseCount %1 / %2").arg(a.HouseCount).arg(b.HouseCount);
  for (int32_t i = 1; i < a.PersonCount; ++i) {
    for (const duz::Field<duz::TDateRec2>& f : duz::person_fields())
      if (!duz::same_value(f, a.Persons[i], b.Persons[i])) return QStringLiteral("person %1").arg(i);
  }
  for (int32_t h = 1; h <= a.HouseCount; ++h) {
    const auto k = static_cast<std::size_t>(h);
    for (const duz::Field<duz::TDateRec>& f : duz::house_fields())
      if (!duz::same_value(f, a.Houses[k], b.Houses[k])) return QStringLiteral("house %1").arg(h);
  }
  return {};
}

// The create-sample operation through the core alone, with the same boxes, seed and Today, and
// the pauses and stops of `requests`; every pause is resumed as the popup does it.
struct Reference {
  std::unique_ptr<duz::Store> store;
  std::unique_ptr<ScriptedHost> host;
  duz::RunOutcome outcome;
  int pauses = 0;
};
Reference referenceRun(const duz::Store& like, duz::BoxTexts boxes, std::map<int32_t, char> requests = {}) {
  Reference r;
  r.store = referenceStore(like);
  r.host = std::make_unique<ScriptedHost>(*r.store);
  r.host->requests = std::move(requests);
  duz::FixedClock clock(kNow, kSeed);
  r.outcome = duz::create_sample(*r.store, *r.host, boxes, clock);
  while (r.outcome.paused) {
    ++r.pauses;
    r.store->requests.PauseRequested = 0;
    r.store->requests.AbortRequested = 0;
    duz::resume_branch_stage(*r.store, *r.host, r.outcome);
  }
  return r;
}

// The main window's commands that a stage turns off and its end turns on again.
QList<QWidget*> stageCommands(TForm1& f) {
  return {ui(f).Button1, ui(f).Button4,   ui(f).Button5,   ui(f).Button6,
          ui(f).syousai, ui(f).ComboBox1, ui(f).bunnke_zu, ui(f).kakochou};
}

// What the main window looks like while a branch stage goes on, seen from inside it.
struct BusyView {
  bool seen = false;
  bool commandsOff = true;
  bool barShown = false;
  int barValue = 0;
  int branchProgress = 0;  // the stage's count the bar stands for
  bool popupShown = false;
  QString pauseCaption;
  QString runCaption;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  bool hasCursor = false;
};

BusyView lookAt(Program& p) {
  BusyView v;
  v.seen = true;
  for (QWidget* w : stageCommands(p.f())) v.commandsOff = v.commandsOff && !w->isEnabled();
  v.barShown = ui(p.f()).ProgressBar1->isVisible();
  v.barValue = ui(p.f()).ProgressBar1->value();
  v.branchProgress = p.store->gen.BranchProgress;
  v.popupShown = p.popup().isVisible();
  v.pauseCaption = ui(p.popup()).Button2->text();
  v.runCaption = ui(p.f()).Button6->text();
  if (const QCursor* c = QGuiApplication::overrideCursor()) {
    v.hasCursor = true;
    v.cursor = c->shape();
  }
  return v;
}

// Runs `act` once from inside the branch stage, at the first yield that finds the cursor at or
// past `cursor`, as a click arriving then would. The throttle is lifted so that the stage lets
// events through before every person; cursorAtAct tells where it acted.
class InStage {
 public:
  InStage(Program& p, int32_t cursor, std::function<void()> act) : p_(p), cursor_(cursor), act_(std::move(act)) {
    p.f().run().host().setYieldInterval(0);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!p_.f().run().runInProgress() || p_.store->gen.BranchCursor < cursor_) return;
      timer_.stop();
      cursorAtAct = p_.store->gen.BranchCursor;
      act_();
    });
    timer_.start();
  }
  int32_t cursorAtAct = 0;

 private:
  Program& p_;
  int32_t cursor_;
  std::function<void()> act_;
  QTimer timer_;
};

// Commands and lists as a finished operation leaves them, and the counters against the store.
void checkFinished(Program& p, const char* caption) {
  TForm1& f = p.f();
  const duz::Store& s = *p.store;
  for (QWidget* w : stageCommands(f)) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
  QVERIFY(ui(f).sousinn_cad->isEnabled());
  QVERIFY(!ui(f).Button3->isEnabled());
  QCOMPARE(ui(f).Button6->text(), QString::fromUtf8(caption));
  QVERIFY(ui(f).ProgressBar1->isHidden());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  QCOMPARE(ui(f).Label7->text(), thousands(s.HouseCount));
  QCOMPARE(ui(f).Label11->text(), thousands(s.PersonCount - 1));
  QCOMPARE(int(f.deathRegisterOrder()), 1);

  QCOMPARE(f.run().lastOutcome().extinct + f.run().lastOutcome().surviving, s.HouseCount);
  QVERIFY(f.run().lastOutcome().surviving > 0);
  // The outcome, the list and its counters describe the finished sample: the lines as the natal
  // links, made after the end of the stage, left them, each house named as its records name it now.
  const duz::SurvivalCount now = duz::ck_dannzetu(s);
  QCOMPARE(f.run().lastOutcome().surviving, now.surviving);
  QCOMPARE(ui(f).Edit5->text(), QString::number(now.extinct));
  QCOMPARE(ui(f).Edit7->text(), QString::number(now.surviving));
  QCOMPARE(ui(f).ComboBox1->count(), now.surviving);
  QVERIFY(ui(f).ComboBox1->currentText().isEmpty());
  QStringList shown, named;
  for (int i = 0; i < ui(f).ComboBox1->count(); ++i) shown << ui(f).ComboBox1->itemText(i);
  for (int32_t h : now.surviving_houses) named << q(duz::utf8(duz::surviving_item_text(s, h)));
  QCOMPARE(shown, named);
}

}  // namespace

class TestRun : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { QVERIFY(QGuiApplication::overrideCursor() == nullptr); }

  void aRunFromTheButtonShowsTheSample() {
    Program p(200'000, 3'000);
    TForm1& f = p.f();
    // A founder count the reading rule replaces: the boxes show the values in effect afterwards.
    p.settings("0", "1800");
    const duz::BoxTexts typed = f.collectBoxTexts();
    f.deathRegisterOrder() = 0;
    ui(f).StringGrid2->setRow(3);
    QSignalSpy rowClicks(ui(f).StringGrid2, &StringGrid::cellClick);

    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);

    // The window ran exactly the create-sample operation of the core.
    const duz::Store& s = *p.store;
    const Reference ref = referenceRun(s, typed);
    QCOMPARE(firstDifference(s, *ref.store), QString());
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
    QCOMPARE(ui(f).Edit1->text(), QStringLiteral("10"));
    QVERIFY(f.run().lastOutcome().founding_complete && !f.run().lastOutcome().paused && !f.run().lastOutcome().capacity_full);
    QCOMPARE(s.gen.BranchCursor, s.PersonCount);
    QVERIFY(p.popup().isHidden());
    QCOMPARE(p.houseListFills, 1);
    QCOMPARE(ui(f).StringGrid2->row(), 1);
    QCOMPARE(rowClicks.count(), 1);
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(ui(f).StringGrid2));

    // A second run replaces the list and the counters rather than adding to them.
    const int firstHouses = s.HouseCount;
    p.settings("3", "1800");
    const duz::BoxTexts second = f.collectBoxTexts();
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    QVERIFY(s.HouseCount < firstHouses);
    QCOMPARE(firstDifference(s, *referenceRun(s, second).store), QString());
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
    QCOMPARE(p.houseListFills, 2);
  }

  // The seed of the sample on screen: in the status bar after the run, in the statistics window,
  // and in the database saved from the window.
  void theSeedIsShownAndSaved() {
    Program p(200'000, 3'000);
    TForm1& f = p.f();
    p.settings("4", "1800");
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    QCOMPARE(p.store->gen.Seed, std::optional<uint64_t>(kSeed));
    QCOMPARE(ui(f).StatusBar1->currentMessage(), QStringLiteral("サンプルのシード: 4711"));
    f.grab().save(QStringLiteral("/tmp/duzavuru-seed-status.png"));

    f.findChild<QAction*>(QStringLiteral("showStatistics"))->trigger();
    StatisticsWindow* stats = f.mainMenu().statistics();
    QVERIFY(stats != nullptr && stats->isVisible());
    // Counted on the sample worker.
    QTRY_VERIFY_WITH_TIMEOUT(f.sampleState().idle(), 20'000);
    QVERIFY2(stats->SummaryLabel->text().endsWith(QStringLiteral("　シード 4711")), qPrintable(stats->SummaryLabel->text()));
    stats->grab().save(QStringLiteral("/tmp/duzavuru-seed-statistics.png"));

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("s.db"));
    QVERIFY(f.mainMenu().saver().save(SampleSaver::Format::Sqlite, db));
    QTRY_VERIFY_WITH_TIMEOUT(f.sampleState().idle(), 20'000);
    sqlite3* handle = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(db).constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(handle, "SELECT seed FROM sample", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QStringLiteral("4711"));
    sqlite3_finalize(st);
    sqlite3_close(handle);
  }

  void pauseKeepsTheWindowBusyAndResumeFinishesTheStage() {
    Program p(200'000, 10'000);
    TForm1& f = p.f();
    TForm5& popup = p.popup();
    const duz::Store& s = *p.store;
    p.settings("40", "1700");
    const duz::BoxTexts typed = f.collectBoxTexts();

    BusyView during;
    int32_t personsBeforeNested = 0, cursorBeforeNested = 0, cursorAfterNested = 0;
    auto firstPause = std::make_unique<InStage>(p, 3'000, [&] {
      during = lookAt(p);
      // A second start from inside the stage (the button is off, the link could still ask).
      personsBeforeNested = s.PersonCount;
      cursorBeforeNested = s.gen.BranchCursor;
      f.Button2Click();
      cursorAfterNested = s.gen.BranchCursor;
      QCOMPARE(s.PersonCount, personsBeforeNested);
      ui(popup).Button2->click();
    });
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);

    QVERIFY2(firstPause->cursorAtAct > 0, "the branch stage ended before the pause");
    QVERIFY(during.seen && during.commandsOff && during.barShown && during.popupShown);
    // Whenever events are let through, the bar shows the branch houses made so far.
    QVERIFY(during.branchProgress > 0);
    QCOMPARE(during.barValue, during.branchProgress);
    QCOMPARE(during.pauseCaption, QStringLiteral("処理中断"));
    QCOMPARE(during.runCaption, QStringLiteral("作成中"));
    QVERIFY(during.hasCursor);
    QCOMPARE(during.cursor, Qt::WaitCursor);
    QCOMPARE(cursorAfterNested, cursorBeforeNested);

    // Paused: the sample so far is shown, the window stays busy, the popup offers to resume.
    auto checkPaused = [&](int32_t pausedBefore) {
      QVERIFY(f.run().lastOutcome().paused);
      QCOMPARE(s.gen.BranchCursor, pausedBefore + 1);
      QVERIFY(s.gen.BranchCursor < s.PersonCount);
      for (QWidget* w : stageCommands(f)) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
      QCOMPARE(ui(f).Button6->text(), QStringLiteral("作成中"));
      QVERIFY(popup.isVisible());
      QCOMPARE(ui(popup).Button2->text(), QStringLiteral("処理再開"));
      QVERIFY(!ui(popup).Button1->isEnabled());
      QVERIFY(ui(f).ProgressBar1->isVisible());
      QCOMPARE(ui(f).ProgressBar1->maximum(), 10'000);
      QVERIFY(s.gen.BranchProgress > 0);
      QCOMPARE(ui(f).ProgressBar1->value(), s.gen.BranchProgress);
      QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
      QCOMPARE(ui(f).Label7->text(), thousands(s.HouseCount));
      QCOMPARE(ui(f).Edit5->text().toInt() + ui(f).Edit7->text().toInt(), s.HouseCount);
      QCOMPARE(ui(f).ComboBox1->count(), ui(f).Edit7->text().toInt());
    };
    checkPaused(firstPause->cursorAtAct);
    const int32_t pause1 = firstPause->cursorAtAct;
    QCOMPARE(p.houseListFills, 1);

    // Resumed, paused again: the same busy state.
    BusyView resumed;
    InStage secondPause(p, s.gen.BranchCursor + 3'000, [&] {
      resumed = lookAt(p);
      ui(popup).Button2->click();
    });
    QTest::mouseClick(ui(popup).Button2, Qt::LeftButton);
    QVERIFY2(secondPause.cursorAtAct > 0, "the resumed stage ended before the second pause");
    QVERIFY(resumed.commandsOff && resumed.barShown && resumed.hasCursor);
    QCOMPARE(resumed.cursor, Qt::WaitCursor);
    QCOMPARE(resumed.pauseCaption, QStringLiteral("処理中断"));
    checkPaused(secondPause.cursorAtAct);
    const int32_t pause2 = secondPause.cursorAtAct;

    // Resumed to the end: every person examined, the window enabled again. The popup, which
    // only the run itself and the stop button close, stays up ready for another pause.
    QTest::mouseClick(ui(popup).Button2, Qt::LeftButton);
    QVERIFY(!f.run().lastOutcome().paused);
    QCOMPARE(s.gen.BranchCursor, s.PersonCount);
    // The core's operation paused before the same persons: names and natal links at the first
    // pause, then the stage resumed twice.
    const Reference ref = referenceRun(s, typed, {{pause1, 'p'}, {pause2, 'p'}});
    QCOMPARE(ref.pauses, 2);
    QCOMPARE(firstDifference(s, *ref.store), QString());
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
    QVERIFY(popup.isVisible());
    QCOMPARE(ui(popup).Button2->text(), QStringLiteral("処理中断"));
    QVERIFY(ui(popup).Button1->isEnabled());
    QCOMPARE(p.houseListFills, 3);
  }

  void pauseAndResumeBetweenTwoPersonsLeaveTheStageRunning() {
    Program p(200'000, 10'000);
    TForm1& f = p.f();
    const duz::Store& s = *p.store;
    p.settings("40", "1700");
    const duz::BoxTexts typed = f.collectBoxTexts();
    // Both clicks reach the popup before the stage looks at its flags again.
    InStage both(p, 3'000, [&] {
      ui(p.popup()).Button2->click();
      ui(p.popup()).Button2->click();
    });

    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);

    QVERIFY2(both.cursorAtAct > 0, "the branch stage ended before the clicks");
    QVERIFY(!f.run().lastOutcome().paused);
    QCOMPARE(s.gen.BranchCursor, s.PersonCount);
    QCOMPARE(p.houseListFills, 1);
    QVERIFY(p.popup().isHidden());
    // The stage never stopped: the sample is that of a run without a pause.
    const Reference ref = referenceRun(s, typed);
    QCOMPARE(firstDifference(s, *ref.store), QString());
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
  }

  void progressCountersReachThePopup() {
    Program p(1'000, 100);
    p.f().run().host().progress_counters(12'345, 6'789'012);
    QCOMPARE(ui(p.popup()).Label7->text(), QStringLiteral("12,345"));
    QCOMPARE(ui(p.popup()).Label11->text(), QStringLiteral("6,789,012"));
  }

  // The natal pass reports a window of persons at a time, a few dozen reports in all: every
  // report lets the windows answer once the least time between two passes is over, however few
  // calls came since the last one.
  void lastStepsThatReportSeldomLetTheWindowsAnswer() {
    Program p(1'000, 100);
    GuiRunHost& host = p.f().run().host();
    host.setYieldInterval(GuiRunHost::kDefaultYieldIntervalMs);
    constexpr int32_t kTotal = 20 * 65'536;
    host.finishing(0, kTotal);
    int answered = 0;
    for (int32_t window = 1; window < 20; ++window) {
      QTimer::singleShot(0, [&answered] { ++answered; });
      QTest::qSleep(static_cast<int>(GuiRunHost::kDefaultYieldIntervalMs) + 5);
      host.finishing(window * 65'536, kTotal);
      QCOMPARE(answered, window);
      QCOMPARE(ui(p.f()).ProgressBar2->value(), window * 65'536);
    }
    p.f().run().cursor().set(Qt::ArrowCursor);
  }

  void stopEndsTheStageAndShowsTheResults() {
    Program p(200'000, 10'000);
    TForm1& f = p.f();
    const duz::Store& s = *p.store;
    p.settings("40", "1700");
    const duz::BoxTexts typed = f.collectBoxTexts();
    InStage stop(p, 3'000, [&] { ui(p.popup()).Button1->click(); });

    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);

    QVERIFY2(stop.cursorAtAct > 0, "the branch stage ended before the stop");
    QCOMPARE(s.gen.BranchCursor, stop.cursorAtAct + 1);
    QVERIFY(s.gen.BranchCursor < s.PersonCount);
    QVERIFY(!f.run().lastOutcome().paused);
    QVERIFY(p.popup().isHidden());
    QCOMPARE(ui(p.popup()).Button2->text(), QStringLiteral("処理中断"));
    const Reference ref = referenceRun(s, typed, {{stop.cursorAtAct, 's'}});
    QCOMPARE(ref.pauses, 0);
    QCOMPARE(firstDifference(s, *ref.store), QString());
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
  }

  // The popup held the focus when its stop was clicked: the main window takes it back, with the
  // house list ready for the arrow keys.
  void stopGivesTheFocusBackToTheMainWindow() {
    Program p(200'000, 10'000);
    TForm1& f = p.f();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    p.popup().showForBranchStage();
    p.popup().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&p.popup()));
    QTest::mouseClick(ui(p.popup()).Button1, Qt::LeftButton);
    QVERIFY(p.popup().isHidden());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui(f).StringGrid2));
    p.store->requests.AbortRequested = 0;
  }

  void closingTheWindowStopsTheStage() {
    Program p(200'000, 10'000);
    const duz::Store& s = *p.store;
    p.settings("40", "1700");
    InStage closing(p, 3'000, [&] { p.f().close(); });
    QTest::mouseClick(ui(p.f()).Button6, Qt::LeftButton);
    QVERIFY2(closing.cursorAtAct > 0, "the branch stage ended before the close");
    QCOMPARE(s.gen.BranchCursor, closing.cursorAtAct + 1);
    QVERIFY(s.gen.BranchCursor < s.PersonCount);
    QVERIFY(!p.f().run().runInProgress());
    QVERIFY(p.popup().isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void aFullPersonTableInTheFoundingStageLeavesOnlyANewRun() {
    // The default ten founding lines need 145 persons before the first branch house.
    Program p(100, 300);
    TForm1& f = p.f();
    const QString countsBefore = ui(f).Label7->text();
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);

    QVERIFY(!f.run().lastOutcome().founding_complete);
    QVERIFY(f.run().lastOutcome().capacity_full);
    QCOMPARE(ui(f).Button6->text(), QStringLiteral("メモリオーバー"));
    QVERIFY(ui(f).Button6->isEnabled());
    QVERIFY(ui(f).Button4->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(ui(f).Button1), static_cast<QWidget*>(ui(f).Button5),
                       static_cast<QWidget*>(ui(f).syousai), static_cast<QWidget*>(ui(f).sousinn_cad),
                       static_cast<QWidget*>(ui(f).ComboBox1)}) {
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }
    QVERIFY(p.popup().isHidden());
    QVERIFY(ui(f).ProgressBar1->isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(ui(f).Label7->text(), countsBefore);
    QCOMPARE(p.houseListFills, 0);

    // The way out: a run with settings that fit the table.
    p.settings("1", "1900");
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    QVERIFY(f.run().lastOutcome().founding_complete && !f.run().lastOutcome().capacity_full);
    checkFinished(p, "ｻﾝﾌﾟﾙ作成");
  }

  void aFullPersonTableInTheBranchStageKeepsTheCaption_data() {
    QTest::addColumn<int>("persons");
    QTest::addColumn<bool>("overflowed");
    // Capacities between the founding lines (145 persons) and the whole default sample (554).
    QTest::newRow("a record beyond the table") << 300 << true;
    QTest::newRow("the table filled to its last record") << 500 << true;
  }
  void aFullPersonTableInTheBranchStageKeepsTheCaption() {
    QFETCH(int, persons);
    QFETCH(bool, overflowed);
    Program p(persons, 300);
    TForm1& f = p.f();
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    QVERIFY(f.run().lastOutcome().founding_complete);
    QCOMPARE(f.run().lastOutcome().capacity_full, overflowed);
    QCOMPARE(p.store->PersonCount, persons);
    QVERIFY(p.store->gen.BranchCursor < p.store->PersonCount);
    checkFinished(p, "メモリオーバー");
    QVERIFY(p.popup().isHidden());
  }

  void popupButtonsAndCursor() {
    Program p(1'000, 100);
    TForm1& f = p.f();
    TForm5& popup = p.popup();
    duz::Store& s = *p.store;
    popup.show();
    auto cursor = [] {
      const QCursor* c = QGuiApplication::overrideCursor();
      return c ? c->shape() : Qt::ArrowCursor;
    };
    auto enter = [](QWidget* w) {
      QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
      QCoreApplication::sendEvent(w, &e);
    };
    auto leave = [](QWidget* w) {
      QEvent e(QEvent::Leave);
      QCoreApplication::sendEvent(w, &e);
    };

    // Over the panel the hourglass, over a button the arrow; however often, one override at most.
    enter(ui(popup).Panel1);
    enter(ui(popup).Panel1);
    QCOMPARE(cursor(), Qt::WaitCursor);
    enter(ui(popup).Button2);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    leave(ui(popup).Button2);  // back over the panel
    QCOMPARE(cursor(), Qt::WaitCursor);
    enter(ui(popup).Button1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    f.run().st_bunnke();
    QCOMPARE(cursor(), Qt::WaitCursor);

    // Pause: the flag, the caption, no stop, the arrow; the panel keeps the arrow then.
    QTest::mouseClick(ui(popup).Button2, Qt::LeftButton);
    QCOMPARE(int(s.requests.PauseRequested), 1);
    QCOMPARE(ui(popup).Button2->text(), QStringLiteral("処理再開"));
    QVERIFY(!ui(popup).Button1->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    enter(ui(popup).Panel1);
    leave(ui(popup).Button1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Stop: both flags, the arrow, the popup gone.
    s.requests.PauseRequested = 0;
    ui(popup).Button1->setEnabled(true);
    enter(ui(popup).Panel1);
    QTest::mouseClick(ui(popup).Button1, Qt::LeftButton);
    QCOMPARE(int(s.requests.AbortRequested), 1);
    QCOMPARE(int(s.requests.PauseRequested), 0);
    QVERIFY(popup.isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

QTEST_MAIN(TestRun)
#include "tst_run.moc"
