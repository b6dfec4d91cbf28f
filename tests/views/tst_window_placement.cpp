// How the secondary windows open and come back: their frames on the screen's available area (the
// record window beside the member grid when there is room), a minimized window brought back by
// its command, Escape closing them. The program runs on one wide virtual screen (2560 × 1440), as
// a desktop without a window manager: Qt itself would leave every new window at 0,0.
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "main_ui.h"
#include "platform/clock.h"
#include "platform/tdatetime.h"
#include "store_fixture.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/grid/window_placement.h"
#include "views/house_record/house_record_window.h"
#include "views/main/main_window.h"
#include "views/main/progress_popup.h"
#include "views/main/settings_dialog.h"
#include "views/register/death_register_window.h"
#include "views/register/memorial_window.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1440;

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
QRect globalRect(const QWidget& w) { return {w.mapToGlobal(QPoint(0, 0)), w.size()}; }

}  // namespace

class TestWindowPlacement : public QObject {
  Q_OBJECT

  duz::test::StorePtr store_;
  std::unique_ptr<duz::FixedClock> clock_;
  AppWindows w_;

  TForm1& f() { return *w_.form1; }

  // A secondary window and the command that opens it.
  struct Opened {
    const char* name;
    std::function<QWidget*()> open;
  };
  std::vector<Opened> commands() {
    return {
        {"過去帳",
         [this] {
           QTest::mouseClick(ui(f()).kakochou, Qt::LeftButton);
           f().worker().waitForIdle();
           return static_cast<QWidget*>(w_.form2);
         }},
        {"年忌法要",
         [this]() -> QWidget* {
           QTest::mouseClick(ui(f()).kakochou, Qt::LeftButton);
           f().worker().waitForIdle();
           QTest::mouseClick(w_.form2->Button4, Qt::LeftButton);
           f().worker().waitForIdle();
           return w_.form2->memorialWindow();
         }},
        {"統計グラフ",
         [this]() -> QWidget* {
           f().findChild<QAction*>(QStringLiteral("showStatistics"))->trigger();
           f().worker().waitForIdle();
           return f().findChild<StatisticsWindow*>();
         }},
        {"分家図",
         [this] {
           QTest::mouseClick(ui(f()).bunnke_zu, Qt::LeftButton);
           return static_cast<QWidget*>(w_.bunnke);
         }},
        {"詳細",
         [this] {
           QTest::mouseClick(ui(f()).syousai, Qt::LeftButton);
           return static_cast<QWidget*>(w_.form4);
         }},
    };
  }

  void closeSecondaryWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != &f()) w->hide();
    }
  }

 private Q_SLOTS:
  void initTestCase() {
    QCOMPARE(available().size(), QSize(kScreenWidth, kScreenHeight));
    store_ = duz::test::new_store(300'000, 3'000);
    clock_ = std::make_unique<duz::FixedClock>(duz::encode_date(2026, 12, 30), 8);
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    w_ = create_windows(*store_, *clock_, o);
    f().move(0, 0);
    f().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f()));
    QTest::mouseClick(ui(f()).Button6, Qt::LeftButton);
    QVERIFY(duz::Sample(*store_).HouseCount > 20);
    ui(f()).StringGrid2->setRow(2);
  }

  void init() { closeSecondaryWindows(); }

  // Where a frame goes, in global coordinates: centred on its owner as far as the screen allows,
  // beside the rectangle to keep clear when the screen has room there.
  void placedFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QPoint>("expected");
    const QRect full(0, 0, 1920, 1080);
    const QRect wide(0, 0, 2560, 1440);
    const QSize record(1109, 588);
    QTest::newRow("centred on the owner") << QSize(400, 300) << QRect(200, 100, 1000, 700) << full << QRect()
                                          << QPoint(500, 300);
    // Centred on the narrower main window at 0,0 it would stand at x = −20.
    QTest::newRow("kept off the left edge") << record << QRect(0, 0, 1070, 694) << full << QRect() << QPoint(0, 53);
    QTest::newRow("kept off the right and bottom edges")
        << QSize(400, 300) << QRect(1700, 900, 400, 300) << full << QRect() << QPoint(1520, 780);
    QTest::newRow("below a panel at the top") << QSize(400, 300) << QRect(0, 0, 400, 100) << QRect(0, 30, 1920, 1050)
                                              << QRect() << QPoint(0, 30);
    QTest::newRow("larger than the screen: its top-left on it")
        << QSize(1200, 900) << QRect(100, 100, 300, 300) << QRect(0, 0, 800, 800) << QRect() << QPoint(0, 0);
    QTest::newRow("right of the grid") << record << QRect(0, 0, 1070, 694) << wide << QRect(6, 330, 1056, 330)
                                       << QPoint(1062, 330);
    QTest::newRow("right of the grid, raised to fit")
        << record << QRect(0, 0, 1070, 1200) << wide << QRect(6, 900, 1056, 300) << QPoint(1062, 852);
    QTest::newRow("left of a grid at the right") << record << QRect(1300, 0, 1260, 694) << wide
                                                 << QRect(1400, 300, 1100, 300) << QPoint(291, 300);
    QTest::newRow("below a grid across the screen")
        << record << QRect(0, 0, 2100, 400) << wide << QRect(0, 0, 2100, 300) << QPoint(0, 300);
    QTest::newRow("above a grid at the bottom")
        << record << QRect(0, 700, 2100, 740) << wide << QRect(0, 800, 2100, 600) << QPoint(0, 212);
    QTest::newRow("no room: centred on the owner")
        << record << QRect(0, 0, 1920, 1080) << full << QRect(0, 300, 1920, 600) << QPoint(405, 246);
    QTest::newRow("larger than the screen: no room beside the grid")
        << QSize(1200, 900) << QRect(0, 0, 800, 800) << QRect(0, 0, 800, 800) << QRect(0, 0, 100, 100)
        << QPoint(0, 0);
  }
  void placedFrame() {
    QFETCH(QSize, frame);
    QFETCH(QRect, owner);
    QFETCH(QRect, avail);
    QFETCH(QRect, keepClear);
    QFETCH(QPoint, expected);
    QCOMPARE(placed_frame(frame, owner, avail, keepClear), expected);
  }

  // Every secondary window opens with its whole frame on the screen; the record window leaves the
  // member grid that feeds it in sight.
  void windowsOpenOnTheScreen() {
    for (const Opened& c : commands()) {
      QWidget* w = c.open();
      QVERIFY2(w && w->isVisible(), c.name);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      const QRect frame = w->frameGeometry();
      QVERIFY2(available().contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4×%5")
                                                           .arg(QString::fromUtf8(c.name))
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
      // Where placed_frame puts it: centred on the window that opened it as far as the screen
      // allows (the memorial window on the register).
      const QRect keep = w == w_.form4 ? globalRect(*ui(f()).StringGrid1) : QRect();
      const QRect owner = w->parentWidget()->window()->frameGeometry();
      QCOMPARE(frame.topLeft(), placed_frame(frame.size(), owner, available(), keep));
    }
    QVERIFY(!w_.form4->frameGeometry().intersects(globalRect(*ui(f()).StringGrid1)));
    // The settings dialog, which Qt places itself, and the progress popup stay on it too.
    QTest::mouseClick(ui(f()).Button4, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(w_.form3));
    QVERIFY(available().contains(w_.form3->frameGeometry()));
    w_.form3->hide();
    f().move(-400, -300);
    w_.form5->show();
    QVERIFY(available().contains(w_.form5->frameGeometry()));
    w_.form5->hide();
    f().move(0, 0);
  }

  // With the main window as wide as the screen there is no room beside the grid: the record
  // window opens centred on the main window, still on the screen.
  void recordWindowWithoutRoomIsCentred() {
    TForm4 record(*store_, *clock_, &f());
    const QRect before = f().geometry();
    f().setGeometry(available().adjusted(2, 2, -2, -2));
    QVERIFY(QTest::qWaitForWindowExposed(&f()));
    keep_in_sight(record, *ui(f()).StringGrid1);
    record.show();
    QVERIFY(QTest::qWaitForWindowExposed(&record));
    const QRect frame = record.frameGeometry();
    QVERIFY(available().contains(frame));
    QVERIFY(std::abs(frame.center().x() - f().frameGeometry().center().x()) <= 1);
    f().setGeometry(before);
  }

  // A window minimized and asked for again by its command is shown normal, raised and active.
  void minimizedWindowComesBack() {
    for (const Opened& c : commands()) {
      QWidget* w = c.open();
      QVERIFY2(w, c.name);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      w->showMinimized();
      QTRY_VERIFY(w->isMinimized());
      QVERIFY2(c.open() == w, c.name);
      QVERIFY2(!w->isMinimized(), c.name);
      QVERIFY2(w->isVisible(), c.name);
      QVERIFY2(QTest::qWaitForWindowActive(w), c.name);
    }
  }

  // Escape closes every secondary window, as it closes the settings dialog.
  void escapeClosesEachWindow() {
    for (const Opened& c : commands()) {
      QWidget* w = c.open();
      QVERIFY2(w, c.name);
      QTRY_COMPARE(QApplication::activeWindow(), w);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
      QVERIFY2(!w->isVisible(), c.name);
    }
  }

  void cleanupTestCase() { w_.form1.reset(); }
};

int main(int argc, char** argv) {
  // A virtual screen of the offscreen platform with room beside the main window.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("duz-wide-screen-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(config);
    out << R"({"screens":[{"name":"wide","x":0,"y":0,"width":)" << kScreenWidth << R"(,"height":)" << kScreenHeight
        << R"(,"logicalDpi":96}]})";
  }
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
  int status = 0;
  {
    QApplication app(argc, argv);
    TestWindowPlacement test;
    status = QTest::qExec(&test, argc, argv);
  }
  std::filesystem::remove(config);
  return status;
}

#include "tst_window_placement.moc"
