// The windows that show the sample, left open across a run: while the run rewrites the sample each
// shows none of it (no person listed, "作成中" said), and when the run stops each shows the new
// sample (the register, memorial services, statistics and member grid as the store now gives them)
// or is closed (the branch chart, the house record window). A paused run is shown as one sample.
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include "generation/statistics.h"
#include "main_ui.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "popup_ui.h"
#include "program_fixture.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/house_record/house_record_window.h"
#include "views/main/house_browser.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/main/member_grid.h"
#include "views/main/progress_popup.h"
#include "views/main/sample_state.h"
#include "views/register/death_register_window.h"
#include "views/register/memorial_window.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;
using duz::test::ui;
using State = SampleState::State;

namespace {

constexpr uint64_t kSeed = 4711;
const duz::TDateTime kNow = duz::encode_date(2024, 5, 1) + 13.0 / 24;

struct Program : duz::test::TestProgram {
  Program() : TestProgram(200'000, 10'000, kNow, kSeed) {
    f().show();
    f().run().host().setYieldInterval(0);
  }
  const SampleState& state() { return f().sampleState(); }
  // A run of `founders` houses from `startYear`, as the user starts it.
  void run(const char* founders, const char* startYear) {
    settings(founders, startYear);
    QTest::mouseClick(ui(f()).Button6, Qt::LeftButton);
  }
  // Every window that shows the sample, opened from its command.
  void openWindows() {
    ui(f()).StringGrid2->setRow(3);
    // Each listed by the worker, the commands off meanwhile.
    QTest::mouseClick(ui(f()).kakochou, Qt::LeftButton);
    f().worker().waitForIdle();
    w.form2->Button4Click();
    f().worker().waitForIdle();
    f().mainMenu().showStatistics();
    f().worker().waitForIdle();
    QTest::mouseClick(ui(f()).bunnke_zu, Qt::LeftButton);
    QTest::mouseClick(ui(f()).syousai, Qt::LeftButton);
  }
  TForm2& reg() { return *w.form2; }
  MemorialWindow& memorials() { return *w.form2->memorialWindow(); }
  StatisticsWindow& statistics() { return *f().mainMenu().statistics(); }
  MemberGridModel& members() { return f().browser().memberGridModel(); }
};

// What each window shows at one moment.
struct Shown {
  int registerCount = -1;
  QString registerLabel;
  int memorialRows = -1;
  QString memorialLabel;
  QString statisticsSummary;
  std::size_t statisticsYears = 0;
  bool chartVisible = false;
  QString chartTitle;
  QString chartFirstCell;
  bool recordVisible = false;
  int recordRows = 0;
  QString recordTitle;
  int32_t memberHouse = -1;
  QString memberCaption;

  static Shown of(Program& p) {
    Shown s;
    s.registerCount = p.reg().registerModel().count();
    s.registerLabel = p.reg().Label27->text();
    s.memorialRows = p.memorials().model().rowCount();
    s.memorialLabel = p.memorials().CountLabel->text();
    s.statisticsSummary = p.statistics().SummaryLabel->text();
    s.statisticsYears = p.statistics().statistics().alive.size();
    s.chartVisible = p.w.bunnke->isVisible();
    s.chartTitle = p.w.bunnke->windowTitle();
    s.chartFirstCell = p.w.bunnke->StringGrid1->cell(0, 0);
    s.recordVisible = p.w.form4->isVisible();
    s.recordRows = p.w.form4->StringGrid1->rowCount();
    s.recordTitle = p.w.form4->windowTitle();
    s.memberHouse = p.members().house();
    s.memberCaption = ui(p.f()).Label5->text();
    return s;
  }
};

// The register, its memorial services and the statistics as the store gives them now.
void showsTheStore(Program& p) {
  const duz::Sample s = p.sample();
  const std::vector<int32_t> reg = duz::death_register(s, duz::RegisterOrder::by_death);
  QVERIFY(!reg.empty());
  QCOMPARE(p.reg().registerModel().persons(), reg);
  QCOMPARE(p.reg().Label27->text(), QString::fromStdString(duz::format_thousands(static_cast<int64_t>(reg.size()))));
  QCOMPARE(p.reg().StringGrid1->colCount(), static_cast<int>(reg.size()));

  const std::vector<duz::Memorial> expected = duz::memorials_of_year(s, reg, p.memorials().year());
  const std::vector<duz::Memorial>& listed = p.memorials().model().memorials();
  QVERIFY(!expected.empty());
  QCOMPARE(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    QCOMPARE(listed[i].person, expected[i].person);
    QCOMPARE(listed[i].date, expected[i].date);
  }
  QCOMPARE(p.memorials().CountLabel->text(), QStringLiteral("法要件数 = %1").arg(expected.size()));

  const duz::SampleStatistics stats = duz::sample_statistics(s);
  QCOMPARE(p.statistics().statistics().alive, stats.alive);
  QCOMPARE(p.statistics().statistics().first_year, stats.first_year);
  const QString summary = p.statistics().SummaryLabel->text();
  QVERIFY2(summary.startsWith(QStringLiteral("記録数 %L1　檀家数 %L2").arg(s.PersonCount - 1).arg(s.HouseCount)),
           qPrintable(summary));
  QVERIFY2(summary.endsWith(QStringLiteral("（%1 現在）　シード %2")
                                .arg(QString::fromStdString(duz::iso_date(s.Today)))
                                .arg(s.Seed.value_or(0))),
           qPrintable(summary));
}

// The member grid lays out the selected house of the sample in the store: its caption, one row per
// block of that house, husband and wife of each block in columns 1 and 2.
void membersShowTheStore(Program& p) {
  const duz::Sample s = p.sample();
  const int32_t h = p.f().browser().selectedHouse();
  QVERIFY(h > 0);
  QCOMPARE(p.members().house(), h);
  QCOMPARE(ui(p.f()).Label5->text(), member_caption(s, h));
  const duz::HouseBlocks blocks = s.blocks_of(h);
  QVERIFY(blocks.size() > 0);
  QCOMPARE(p.members().rowCount(), static_cast<int>(blocks.size()) + 3);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const int row = static_cast<int>(b) + 1;
    for (int col : {1, 2}) {
      const int32_t person = p.members().personAt(col, row);
      if (person != 0) QCOMPARE(person, blocks[b].first + col - 1);
    }
  }
}

}  // namespace

class TestSampleWindows : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void windowsShowNothingWhileARunRewritesTheSampleAndTheNewSampleAfter() {
    Program p;
    p.run("12", "1700");
    p.openWindows();
    const Shown before = Shown::of(p);
    QVERIFY(before.registerCount > 0);
    QVERIFY(before.memorialRows > 0);
    QVERIFY(before.chartVisible && !before.chartFirstCell.isEmpty());
    QVERIFY(before.recordVisible && before.recordRows > 1);
    QVERIFY(before.memberHouse > 0);

    // Each state of the run looked at the first time events pass in it.
    std::map<State, Shown> seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const State now = p.state().state();
      if (p.state().runInProgress() && !seen.count(now)) seen[now] = Shown::of(p);
    });
    probe.start();
    p.run("15", "1720");
    probe.stop();
    // The windows left open are refilled by the worker.
    p.f().worker().waitForIdle();
    QCOMPARE(p.state().state(), State::Idle);

    QVERIFY(seen.count(State::Running) && seen.count(State::Finishing));
    for (const auto& [state, s] : seen) {
      const char* name = SampleState::staticMetaObject.enumerator(0).valueToKey(int(state));
      QVERIFY2(s.registerCount == 0 && s.registerLabel == QStringLiteral("作成中"), name);
      QVERIFY2(s.memorialRows == 0 && s.memorialLabel == QStringLiteral("法要件数 = 作成中"), name);
      QVERIFY2(s.statisticsSummary == QStringLiteral("作成中") && s.statisticsYears == 0, name);
      QVERIFY2(s.chartTitle.endsWith(QStringLiteral("作成中")) && s.chartFirstCell.isEmpty(), name);
      QVERIFY2(!s.recordVisible && s.recordRows == 1 && s.recordTitle.endsWith(QStringLiteral("作成中")), name);
      QVERIFY2(s.memberHouse == 0 && s.memberCaption == QStringLiteral("作成中"), name);
    }

    // After it: the new sample's figures, or closed.
    showsTheStore(p);
    membersShowTheStore(p);
    QVERIFY(!p.w.bunnke->isVisible());
    QCOMPARE(p.w.bunnke->windowTitle(), QStringLiteral("form_bunnke"));
    QVERIFY(!p.w.form4->isVisible());
    QVERIFY(p.w.form4->TopPanel->isEnabled());
    // Opened again, the record window shows the selected house of the new sample.
    QTest::mouseClick(ui(p.f()).syousai, Qt::LeftButton);
    QVERIFY(p.w.form4->isVisible());
    QCOMPARE(p.w.form4->windowTitle(), QStringLiteral("Form4"));
    QVERIFY(p.w.form4->StringGrid1->rowCount() > 1);
    const int32_t first = p.sample().blocks_of(p.f().browser().selectedHouse())[0].first;
    QCOMPARE(p.w.form4->StringGrid1->cell(0, 1), QString::number(first));
  }

  // A paused run shows one sample: the lists were refilled at the pause, so the member grid lays
  // out the selected house of the paused sample and reads that sample's records into it, and the
  // register and statistics left open show the paused sample too.
  void aPausedRunShowsOneSample() {
    Program p;
    p.run("12", "1700");
    p.openWindows();
    // A house of the first sample other than the one the list selects after a run.
    ui(p.f()).StringGrid2->setRow(4);
    QVERIFY(p.members().house() > 1);

    bool pauseClicked = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (p.state().state() != State::Running || pauseClicked) return;
      pauseClicked = true;
      ui(*p.w.form5).Button2->click();
    });
    probe.start();
    p.run("15", "1720");
    probe.stop();
    QVERIFY(pauseClicked);
    // The windows left open are refilled by the worker; the popup offers no resume meanwhile.
    QCOMPARE(p.state().state(), State::Saving);
    QVERIFY(!ui(*p.w.form5).Button2->isEnabled());
    p.f().worker().waitForIdle();
    QCOMPARE(p.state().state(), State::Paused);
    QVERIFY(ui(*p.w.form5).Button2->isEnabled());

    membersShowTheStore(p);
    showsTheStore(p);
    // The record window and the chart stay closed while the run holds the sample.
    QVERIFY(!p.w.form4->isVisible());
    QVERIFY(!p.w.bunnke->isVisible());

    // Resumed to its end: the finished sample.
    QTest::mouseClick(ui(*p.w.form5).Button2, Qt::LeftButton);
    p.f().worker().waitForIdle();
    QCOMPARE(p.state().state(), State::Idle);
    membersShowTheStore(p);
    showsTheStore(p);
  }
};

QTEST_MAIN(TestSampleWindows)
#include "tst_sample_windows.moc"
