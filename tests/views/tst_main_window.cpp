// The main window's creation with real and with broken dictionaries, its layout and initial state,
// resizing, the windows created beside it, the detail-settings dialog and the settings boxes.
#include <QCoreApplication>
#include <QPointer>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "dict_fixture.h"
#include "main_ui.h"
#include "platform/clock.h"
#include "platform/rng.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "popup_ui.h"
#include "version.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/house_record/house_record_window.h"
#include "views/main/chart_endpoint.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/main/progress_popup.h"
#include "views/main/settings_dialog.h"
#include "views/register/death_register_window.h"
#include "views/saving/sample_saver.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

// Seeds both the clock behind the windows and the separate generator in
// formCreatePreparesTheStore, so the two sequences can be compared draw by draw.
constexpr uint64_t kSeed = 4711;
// House capacity of the test store. House numbers run from 1 to kHouses, so slot 0 is passed over
// when the prepared houses are checked.
constexpr int32_t kHouses = 300;

// A started program on a small store: its windows and what FormCreate reported.
struct Started {
  // The store and the clock are handed to the windows by reference. Members are destroyed in
  // reverse order of declaration, so keeping both above w lets them outlive the windows that use
  // them.
  std::unique_ptr<duz::Store> store = std::make_unique<duz::Store>(5000, kHouses);
  std::unique_ptr<duz::FixedClock> clock;
  AppWindows w;
  QStringList errors;

  // By default it is 13:00 on 1 May 2024. A date is a count of days with the time as its fraction,
  // so the hour is added as 13/24.
  explicit Started(const QString& dictDir, duz::TDateTime now = duz::encode_date(2024, 5, 1) + 13.0 / 24) {
    clock = std::make_unique<duz::FixedClock>(now, kSeed);
    // Marks FormCreate must overwrite, or leave alone when it stops early.
    for (std::size_t h = 0; h < store->Houses.size(); ++h) store->Houses[h].branch_count = 7;
    // A second mark beside the branch counts of 7: a complete FormCreate turns the 3 into 0, one
    // that stops early leaves it.
    store->HouseCount = 3;
    StartOptions o;
    o.dictDir = dictDir;
    // The callback keeps a pointer to this object, so a Started has to stay where it was
    // constructed. Collecting the texts here also lets a test count the reports instead of meeting
    // a message box.
    o.showError = [this](const QString&, const QString& text) { errors << text; };
    // Creation runs FormCreate, so the store, the window and the error list can be checked as soon
    // as the constructor returns.
    w = create_windows(*store, *clock, o);
  }
  TForm1& f() { return *w.form1; }
};

QString realDict() { return QStringLiteral(DUZ_DICT_DIR); }

// The widths of the runs of dark columns in a box's text, one per glyph, and before them the first
// dark column.
QList<int> glyphWidths(QLineEdit& e) {
  const QImage shot = e.grab().toImage();
  // The first entry is a position, not a width, and stays -1 when no dark column is found. Dark
  // columns 5, 6 and 9 give {5, 2, 1}: the first ink at 5, then runs of two columns and of one.
  QList<int> widths{-1};
  int run = 0;
  for (int x = 0; x < shot.width() - 1; ++x) {
    bool ink = false;
    // Three pixel rows at the top and the bottom are left out, which keeps the box's frame from
    // counting as ink. One pixel with a grey value under 100 makes the whole column dark.
    for (int y = 3; y < shot.height() - 3; ++y) ink = ink || qGray(shot.pixel(x, y)) < 100;
    if (ink && widths[0] < 0) widths[0] = x;
    if (ink) ++run;
    // A run ends at the first light column, or at the last column visited (width - 2), so a glyph
    // reaching that far is still counted. Glyphs that touch come out as one run.
    if ((!ink || x == shot.width() - 2) && run > 0) {
      widths << run;
      run = 0;
    }
  }
  return widths;
}

}  // namespace

// Qt Test calls each private slot as a test and feeds those with a matching _data slot row by row.
// Apart from popupCreationClearsTheRunRequests, which needs only a store and the popup, each test
// builds its own Started, so no window or store state passes from one test to the next.
class TestMainWindow : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void controlsStartAsDesigned() {
    Started s(realDict());
    // Checked first, so that a dictionary that cannot be read fails with its own message and not
    // with a puzzling difference in some control further down.
    QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join('\n')));
    TForm1& f = s.f();
    QCOMPARE(f.windowTitle(), QStringLiteral("duzavuru"));
    // The designed client area, below the menu bar.
    QCOMPARE(f.size(), QSize(1066, 663 + f.menuBar()->sizeHint().height()));
    // No smaller than 300 × 300, nor than its controls need (tst_layout sees them apart).
    QVERIFY(f.minimumWidth() >= 300 && f.minimumHeight() >= 300);
    QCOMPARE(f.maximumHeight(), 1200);
    QCOMPARE(f.font().pixelSize(), 12);
    // These are the families asked for, in order of preference, not the font found on the machine.
    // The test therefore passes where the first one is not installed, as long as IPAPGothic stays
    // in the list as a substitute.
    QCOMPARE(f.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QVERIFY(f.font().families().contains(QStringLiteral("IPAPGothic")));
    QCOMPARE(ui(f).Button6->font().pixelSize(), 16);
    QVERIFY(ui(f).Button6->font().bold());

    // name, text at start, enabled, hidden
    struct Control {
      const char* name;
      // Null for grids, status bars and progress bars, whose text is not compared.
      const char* text;
      bool enabled;
      bool hidden;
    };
    const Control controls[] = {
        {"Button6", "ｻﾝﾌﾟﾙ作成", true, false},
        {"sousinn_cad", "分家CAD", false, false},
        {"syousai", "詳細", false, false},
        {"Button1", "分家抽出", false, false},
        {"Button5", "全表示", false, false},
        {"Button3", "取込む", false, true},
        {"bunnke_zu", "分家図", false, false},
        {"kakochou", "過去帳", false, false},
        {"Button4", "詳細設定", true, false},
        {"Edit5", "Edit5", true, false},
        {"Edit7", "Edit7", true, false},
        {"Label8", "存続家", true, false},
        {"ComboBox1", "ComboBox1", true, false},
        {"Label6", "作成檀家数", true, false},
        {"Label7", "0,000,000", true, false},
        {"Label10", "サンプル家族内総人数(含分家、嫁等) =", true, false},
        {"Label11", "0,000,000,000", true, false},
        {"Label5", "○○家　家系", true, false},
        {"Edit1", "10", true, false},
        {"Edit2", "1800", true, false},
        {"jyuusyo1", "東京都中野区", true, false},
        {"Edit3", "vuv", true, false},
        {"StringGrid2", nullptr, true, false},
        {"StringGrid1", nullptr, true, false},
        {"StatusBar1", nullptr, true, false},
        {"StatusBar2", nullptr, true, false},
        {"ProgressBar1", nullptr, true, true},
        {"ProgressBar2", nullptr, true, true},
    };
    // The client area holds the controls; the other windows, children of the main window, do not
    // count here (the dialog has an Edit1 and an Edit3 of its own).
    QWidget* client = f.centralWidget();
    for (const Control& c : controls) {
      const QString name = QString::fromUtf8(c.name);
      QWidget* w = client->findChild<QWidget*>(name);
      QVERIFY2(w, c.name);
      // findChild returns just one match, so a second control of the same name could be the one
      // tested without anyone noticing. The size is cast because QCOMPARE wants the same type on
      // both sides.
      QCOMPARE(int(client->findChildren<QWidget*>(name).size()), 1);
      QString text;
      // The four classes do not derive from one another, so at most one of these casts succeeds
      // and text stays empty for the other kinds of control.
      if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
      if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
      if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
      if (auto* cb = qobject_cast<QComboBox*>(w)) text = cb->currentText();
      if (c.text) QCOMPARE(text, QString::fromUtf8(c.text));
      QVERIFY2(w->isEnabled() == c.enabled, c.name);
      // The window is not shown in this test, so isVisible would be false for every control.
      // isHidden tells whether the control itself was hidden, whatever its parents do.
      QVERIFY2(w->isHidden() == c.hidden, c.name);
    }
    // The search goes through the main window's whole tree of children, so the buttons of the
    // windows created beside it are covered too.
    for (QPushButton* b : f.findChildren<QPushButton*>()) QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    // Being children of the status bars, the progress bars have their geometry in status bar
    // coordinates, which the resizing test builds on.
    QCOMPARE(ui(f).ProgressBar1->parentWidget(), ui(f).StatusBar1);
    QCOMPARE(ui(f).ProgressBar2->parentWidget(), ui(f).StatusBar2);

    // The captions beside the bottom boxes.
    for (auto [box, caption] : {std::pair{ui(f).Edit1, "初期本家数(最大100)"}, std::pair{ui(f).Edit2, "先祖始まり西暦年"},
                                std::pair{ui(f).jyuusyo1, "初期住所1"}, std::pair{ui(f).Edit3, "寺院名"}}) {
      bool found = false;
      // Both the buddy link and the text must match: a caption with the right words tied to
      // another box does not count.
      for (QLabel* l : ui(f).BottomPanel->findChildren<QLabel*>()) found |= l->buddy() == box && l->text() == QString::fromUtf8(caption);
      QVERIFY2(found, caption);
    }
    QVERIFY(ui(f).BottomPanel->findChild<QLabel*>(QStringLiteral("Edit2Suffix"))->text() == QStringLiteral("頃から"));
  }

  void gridsAreLaidOut() {
    Started s(realDict());
    TForm1& f = s.f();
    StringGrid& list = *ui(f).StringGrid2;
    // One heading row and four blank ones, before any run has filled the list.
    QCOMPARE(list.rowCount(), 5);
    QCOMPARE(list.colCount(), 15);
    QCOMPARE(list.fixedRows(), 1);
    const char* headings[15] = {"檀家ID", " 家 名", "  〒",  " 住所1", " 住所2", " ℡番号", " 区分",  " 地区",
                                " 備考",  "本家",   "知力",  "財力",   "腕力",   "分家数", "総合力"};
    for (int c = 0; c < 15; ++c) QCOMPARE(list.cell(c, 0), QString::fromUtf8(headings[c]));
    QCOMPARE(int(list.cell(1, 0).size()), 4);  // " 家 名": blank, 家, blank, 名
    for (int r = 1; r < 5; ++r) QVERIFY(list.cell(0, r).isEmpty());
    // With broken dictionaries this column keeps StringGrid::kDefaultColWidth, so 100 also shows
    // that FormCreate got past the reading.
    QCOMPARE(ui(f).StringGrid1->colWidth(0), 100);
  }

  // The counterpart of brokenDictionariesKeepTheWindowUsable: what is checked here as set by a
  // complete FormCreate is largely what that test expects to find untouched.
  void formCreatePreparesTheStore() {
    Started s(realDict());
    TForm1& f = s.f();
    duz::Store& st = *s.store;
    QVERIFY(f.dictionariesLoaded());
    QVERIFY(st.dict.SurnameAvailable > 0);
    QCOMPARE(st.OccupationNames[1].str(), duz::sj("百姓"));
    QCOMPARE(st.DistrictNames[5].str(), duz::sj("賤ヶ岳"));
    // A fresh generator with the same seed must give the same first number. That holds only if
    // FormCreate seeded the store from the clock and drew nothing afterwards; one draw during
    // creation would put the store a step ahead.
    duz::Rng expected(kSeed);
    QCOMPARE(st.rng.next(), expected.next());
    QCOMPARE(int(f.deathRegisterOrder()), 1);
    QCOMPARE(st.HouseCount, 0);
    // The -1 must have replaced the 7 written by Started in every house up to the capacity, not
    // just in the three that HouseCount claimed.
    for (int32_t h = 1; h <= kHouses; ++h) QCOMPARE(st.Houses[static_cast<std::size_t>(h)].branch_count, -1);
    QVERIFY(ui(f).Button6->isEnabled());
    QVERIFY(ui(f).StatusBar1->currentMessage().isEmpty());
  }

  void todayIsTheNearestWholeDay_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("day");
    QTest::newRow("00:00") << 0.0 << 1;
    QTest::newRow("11:00") << 11.0 << 1;
    QTest::newRow("13:00 is the next day") << 13.0 << 2;
    QTest::newRow("23:59") << 23.0 + 59.0 / 60 << 2;
  }
  // 11:00 is 11/24, about 0.46 of a day, and falls back to 1 May; 13:00 is about 0.54 and goes on
  // to 2 May. Noon itself, exactly one half, is not covered.
  void todayIsTheNearestWholeDay() {
    QFETCH(double, hours);
    QFETCH(int, day);
    Started s(realDict(), duz::encode_date(2024, 5, 1) + hours / 24);
    QCOMPARE(s.store->Today, duz::encode_date(2024, 5, day));
  }

  void brokenDictionariesKeepTheWindowUsable_data() {
    QTest::addColumn<int>("omit");      // file left out, 0 for none
    QTest::addColumn<int>("badWeight");  // file given a weight that is no integer, 0 for none
    QTest::addColumn<bool>("noFolder");
    QTest::addColumn<int>("folderFor");  // file replaced by a folder, 0 for none
    // Each row brings in a single fault, so the file that the message has to name is known
    // beforehand.
    QTest::newRow("no dictionary folder") << 0 << 0 << true << 0;
    QTest::newRow("surnames missing") << 1 << 0 << false << 0;
    QTest::newRow("a posthumous-name file missing") << 15 << 0 << false << 0;
    QTest::newRow("era table missing") << 19 << 0 << false << 0;
    QTest::newRow("a weight that is no integer") << 0 << 12 << false << 0;
    QTest::newRow("a folder in place of a file") << 0 << 0 << false << 18;
  }
  void brokenDictionariesKeepTheWindowUsable() {
    QFETCH(int, omit);
    QFETCH(int, badWeight);
    QFETCH(bool, noFolder);
    QFETCH(int, folderFor);
    duz::test::TempDict dict;
    if (omit) dict.omit(omit);
    if (badWeight) dict.lines(badWeight)[1] = "徳,x";
    // The number of the file the error must name. The row without a folder sets none of the three
    // numbers and falls through to 1: with all files gone, the first is the one reported.
    const int faulty = omit ? omit : badWeight ? badWeight : folderFor ? folderFor : 1;
    std::filesystem::path dir = dict.write();
    // The dictionary is written in full, then the path is pointed at a subfolder that was not
    // made. This comes before expectedFile is built, so the message is expected to name the path
    // below that subfolder.
    if (noFolder) dir /= "nowhere";
    if (folderFor) {
      const auto file = dir / (std::string(duz::dict_relative_name(folderFor)) + ".csv");
      // The file has to go first, since a directory cannot be created under a name that a file
      // already holds.
      std::filesystem::remove(file);
      std::filesystem::create_directory(file);
    }
    const QString expectedFile =
        QString::fromStdString((dir / (std::string(duz::dict_relative_name(faulty)) + ".csv")).string());

    Started s(QString::fromStdString(dir.string()));
    TForm1& f = s.f();
    // One report even when all the files are missing: reading ends at the first fault and the user
    // is not met by a series of messages.
    QCOMPARE(s.errors.size(), 1);
    QVERIFY2(s.errors[0].contains(expectedFile), qPrintable(s.errors[0]));
    QVERIFY(!f.dictionariesLoaded());

    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Without dictionaries no run may start, while the detail settings stay within reach.
    QVERIFY(!ui(f).Button6->isEnabled());
    QVERIFY(ui(f).Button4->isEnabled());
    QVERIFY(ui(f).StatusBar1->currentMessage().contains(expectedFile));
    QVERIFY(ui(f).StatusBar1->currentMessage().startsWith(QStringLiteral("辞書ファイルを読み込めませんでした")));

    // Nothing after the reading ran: no headings, no seeding, no counters reset, no Today.
    QVERIFY(ui(f).StringGrid2->cell(1, 0).isEmpty());
    QCOMPARE(ui(f).StringGrid1->colWidth(0), StringGrid::kDefaultColWidth);
    QCOMPARE(int(f.deathRegisterOrder()), 0);
    // The marks set by Started are still there: FormCreate returned before it reset the house
    // count or the branch counts.
    QCOMPARE(s.store->HouseCount, 3);
    QCOMPARE(s.store->Houses[1].branch_count, 7);
    QCOMPARE(s.store->Today, 0.0);
    QVERIFY(s.store->OccupationNames[1].empty());

    // The rest of the window still works.
    QTest::mouseClick(ui(f).Button4, Qt::LeftButton);
    QVERIFY(s.w.form3->isVisible());
  }

  // A side of 0 stands for the window's smallest.
  void resizingPlacesAndHidesTheProgressBars_data() {
    QTest::addColumn<QSize>("asked");
    QTest::newRow("narrow") << QSize(0, 480);
    QTest::newRow("wide") << QSize(1400, 900);
    QTest::newRow("smallest") << QSize(0, 0);
  }
  // The bars are shown by hand here, with no run going on, because it is the resize alone that has
  // to hide them and give them their new place.
  void resizingPlacesAndHidesTheProgressBars() {
    QFETCH(QSize, asked);
    Started s(realDict());
    TForm1& f = s.f();
    // Zeros are replaced only now because the minimum depends on the fonts and is known once the
    // window exists. The "narrow" row becomes the minimum width by 480.
    const QSize size(asked.width() > 0 ? asked.width() : f.minimumWidth(),
                     asked.height() > 0 ? asked.height() : f.minimumHeight());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // A run shows the bars; a resize in the middle of it hides them.
    ui(f).ProgressBar1->show();
    ui(f).ProgressBar2->show();
    f.resize(size);
    // The new size may arrive only after events have been handled, so the comparison is retried,
    // not made once.
    QTRY_COMPARE(f.size(), size);
    for (auto [bar, status] : {std::pair{ui(f).ProgressBar1, ui(f).StatusBar1}, std::pair{ui(f).ProgressBar2, ui(f).StatusBar2}}) {
      QVERIFY(bar->isHidden());
      // The bar starts 2 pixels in from the left and the top and is 6 narrower and 2 lower than
      // its status bar. In the left one, 533 wide, that makes a bar of 527.
      QCOMPARE(bar->geometry(), QRect(2, 2, status->width() - 6, status->height() - 2));
    }
    // The status bars stay at the bottom edge; only the right one follows the width.
    QCOMPARE(ui(f).StatusBar1->mapTo(&f, QPoint(0, ui(f).StatusBar1->height())).y(), size.height());
    QCOMPARE(ui(f).StatusBar2->mapTo(&f, QPoint(ui(f).StatusBar2->width(), 0)).x(), size.width());
    QCOMPARE(ui(f).StatusBar1->width(), 533);
    QCOMPARE(ui(f).TopPanel->width(), size.width());
    QCOMPARE(ui(f).ListPanel->height(), 226);
  }

  void panelsStretchAsDesigned() {
    Started s(realDict());
    TForm1& f = s.f();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The order matters: before and grows are read with the same index, and before[3] is
    // MemberPanel.
    QWidget* parts[] = {ui(f).TopPanel, ui(f).ListPanel, ui(f).Label5, ui(f).MemberPanel, ui(f).BottomPanel, ui(f).StatusBar1, ui(f).StatusBar2};
    QList<QSize> before;
    for (QWidget* w : parts) before << w->size();
    f.resize(f.width() + 200, f.height() + 100);
    // MemberPanel is the only part that takes up the extra height, so once it has grown by 100 the
    // layout has followed the resize and the others can be compared without waiting.
    QTRY_COMPARE(ui(f).MemberPanel->height(), before[3].height() + 100);
    // width grows, height grows
    const std::pair<bool, bool> grows[] = {{true, false}, {true, false}, {true, false}, {true, true},
                                           {true, false}, {false, false}, {true, false}};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
      // For MemberPanel this adds 200 × 100, for StatusBar2 200 × 0, and for StatusBar1 nothing at
      // all.
      const QSize want = before[int(i)] + QSize(grows[i].first ? 200 : 0, grows[i].second ? 100 : 0);
      QVERIFY2(parts[i]->size() == want, qPrintable(parts[i]->objectName()));
    }
  }

  // The menu's commands wait for a sample; saving it keeps every command that would change it off
  // until the files are written; the About box names the version.
  void menuSavesTheSampleWithTheCommandsOff() {
    Started s(realDict());
    TForm1& f = s.f();
    f.show();
    MainMenu& menu = f.mainMenu();
    auto action = [&](const char* name) { return f.findChild<QAction*>(QString::fromUtf8(name)); };
    for (const char* a : {"saveCsv", "saveSqlite", "saveGedcom", "showStatistics"}) {
      QVERIFY2(action(a) != nullptr, a);
    }
    QVERIFY(action("about") != nullptr);
    // The signal a menu sends before it opens is emitted by hand, so that the commands can be read
    // as a user would find them without a popup on the screen. It is sent again after the run,
    // because the state read here dates from before there was a sample.
    Q_EMIT qobject_cast<QMenu*>(action("saveCsv")->parent())->aboutToShow();
    QVERIFY(!action("saveCsv")->isEnabled());

    // Three founder houses instead of the initial 10 keep the run short.
    ui(f).Edit1->setText(QStringLiteral("3"));
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    Q_EMIT qobject_cast<QMenu*>(action("saveCsv")->parent())->aboutToShow();
    QVERIFY(action("saveCsv")->isEnabled());

    QTemporaryDir dir;
    // save returns while the files are still being written, so the checks up to the wait for idle
    // see the program in the middle of saving.
    QVERIFY(menu.saver().save(SampleSaver::Format::Csv, dir.path()));
    QCOMPARE(f.sampleState().state(), SampleState::State::Saving);
    // The chart program's automatic request is refused while the worker reads the sample.
    const int row = ui(f).StringGrid2->row();
    // The length of 6 is given so that the zero byte after the word belongs to the view; without
    // it the view would end before that byte. The answer must be a present 0, which is different
    // from an empty optional.
    QCOMPARE(f.chartLink().link().copydata_uke(1, std::string_view("jidou\0", 6)), std::optional<std::int64_t>(0));
    QCOMPARE(ui(f).StringGrid2->row(), row);
    QVERIFY(ui(f).StatusBar1->currentMessage().contains(QStringLiteral("作業中")));
    for (QWidget* w : {static_cast<QWidget*>(ui(f).Button6), static_cast<QWidget*>(ui(f).Button1),
                       static_cast<QWidget*>(ui(f).sousinn_cad), static_cast<QWidget*>(ui(f).bunnke_zu)}) {
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }
    // Waiting here keeps events flowing, and the test fails if the saving state has not ended
    // after 20 seconds. Only then may persons.csv be looked for.
    QTRY_VERIFY_WITH_TIMEOUT(f.sampleState().idle(), 20'000);
    // sousinn_cad starts out disabled, so finding it enabled shows that the end of the save
    // restores what the run had enabled and does not go back to the initial state.
    QVERIFY(ui(f).Button6->isEnabled() && ui(f).sousinn_cad->isEnabled());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("persons.csv"))));

    action("showStatistics")->trigger();
    QVERIFY(menu.statistics() && menu.statistics()->isVisible());
    QVERIFY(MainMenu::versionText().endsWith(QString::fromUtf8(duz::kVersion)));
  }

  void windowsAreCreatedInOrderAndOnlyTheMainOneShows() {
    Started s(realDict());
    TForm1& f = s.f();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QList<QWidget*> windows;
    // Children are listed in the order they were added, so comparing the list also checks the
    // order of creation. isWindow leaves out the main window's own controls, which are children as
    // well.
    for (QObject* o : f.children()) {
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) windows << w;
    }
    QCOMPARE(windows, (QList<QWidget*>{s.w.form2, s.w.form3, s.w.form4, s.w.form5, s.w.bunnke}));
    // Showing a parent does not show child windows that are windows of their own, so they stay
    // hidden although the main one is on the screen.
    for (QWidget* w : windows) QVERIFY(!w->isVisible());
    QCOMPARE(f.form3(), s.w.form3);

    QCOMPARE(s.w.form2->windowTitle(), QStringLiteral("サンプルデータによる過去帳例"));
    QCOMPARE(s.w.form3->windowTitle(), QStringLiteral("詳細設定"));
    QCOMPARE(s.w.form4->windowTitle(), QStringLiteral("Form4"));
    QCOMPARE(s.w.bunnke->windowTitle(), QStringLiteral("form_bunnke"));

    TForm5& p = *s.w.form5;
    QVERIFY(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(p.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(p.size(), QSize(230, 118));
    QCOMPARE(ui(p).Panel1->geometry(), QRect(0, 0, 230, 118));
    QCOMPARE(ui(p).Panel1->frameShadow(), QFrame::Raised);
    QCOMPARE(ui(p).Button1->text(), QStringLiteral("処理中止"));
    QCOMPARE(ui(p).Button2->text(), QStringLiteral("処理中断"));
    QCOMPARE(ui(p).Button1->size(), QSize(73, 33));
    QVERIFY(ui(p).Button1->x() < ui(p).Button2->x());
    QCOMPARE(ui(p).Label1->text(), QStringLiteral("作成済み檀家数"));
    QCOMPARE(ui(p).Label2->text(), QStringLiteral("作成済み故人数"));
    QCOMPARE(ui(p).Label7->text(), QStringLiteral("00000000"));
    QCOMPARE(ui(p).Label11->text(), QStringLiteral("000000000"));
    QVERIFY(ui(p).Label7->alignment().testFlag(Qt::AlignRight));
    QVERIFY(ui(p).Label11->alignment().testFlag(Qt::AlignRight));
    QVERIFY(ui(p).Label1->y() > ui(p).Button1->geometry().bottom());
    QVERIFY(ui(p).Label2->y() > ui(p).Label1->geometry().bottom());
    // Shown, it sits centred on the main window.
    p.show();
    const QPoint off = p.frameGeometry().center() - f.frameGeometry().center();
    // One pixel either way is allowed, because the centre of a rectangle is rounded to whole
    // pixels.
    QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1, "popup not centred on the main window");
  }

  void runHostReportsAFullTableAndKeepsEventsFlowing() {
    Started s(realDict());
    duz::RunHost& host = s.f().run().host();
    host.table_full();
    QCOMPARE(ui(s.f()).Button6->text(), QStringLiteral("メモリオーバー"));
    bool delivered = false;
    // A timer of 0 ms fires only when events are processed, so delivered can become true only if
    // yield lets the event loop work. A run depends on this for its buttons to answer.
    QTimer::singleShot(0, &s.f(), [&] { delivered = true; });
    host.yield();
    QVERIFY(delivered);
  }

  // The popup is built on the store's own requests. Both are set beforehand to show that its
  // constructor clears them, so a stop asked for during an earlier run does not carry over.
  void popupCreationClearsTheRunRequests() {
    duz::Store store(100, 10);
    store.requests.AbortRequested = 1;
    store.requests.PauseRequested = 1;
    TForm5 p(store.requests);
    QCOMPARE(int(store.requests.AbortRequested), 0);
    QCOMPARE(int(store.requests.PauseRequested), 0);
  }

  void detailSettingsDialog() {
    Started s(realDict());
    TForm1& f = s.f();
    f.show();
    TForm3& d = *s.w.form3;
    QVERIFY(!d.isVisible());
    QTest::mouseClick(ui(f).Button4, Qt::LeftButton);
    QVERIFY(d.isVisible());
    // The main window must stay usable while the settings are open.
    QVERIFY(!d.isModal());
    QCOMPARE(d.size(), QSize(446, 281));
    QCOMPARE(d.font().pixelSize(), 11);
    QCOMPARE(d.font().families().value(0), QStringLiteral("Tahoma"));
    QCOMPARE(d.Panel1->geometry(), d.rect());

    struct Row {
      const char* box;
      // Top left corner of the box within the dialog; the size, 31 × 21, is the same for all of
      // them.
      int x, y;
      const char* caption;
      const char* text;
      bool percent;
      const char* sub;
    };
    // A named variable because the last row keeps a bare pointer into its bytes, which must remain
    // valid until the loop over the rows is done.
    const QByteArray surnames = QByteArray::number(s.store->dict.SurnameAvailable);
    const Row rows[] = {
        {"Edit13", 172, 11, "子供が授かる可能性", "95", true, nullptr},
        {"Edit16", 367, 11, "結婚率", "95", true, nullptr},
        {"Edit3", 172, 42, "１世代平均子供数", "6", false, "昭和20年（戦前）まえ"},
        {"Edit9", 367, 42, "再婚可能性", "2", false, nullptr},
        {"Edit14", 172, 73, "平均子供数", "3", false, "近代(昭和30年以降)"},
        {"Edit10", 367, 73, "最大再婚回数", "5", false, nullptr},
        {"Edit8", 172, 104, "子供生存率", "80", true, nullptr},
        {"Edit11", 367, 104, "男性再婚可能性", "98", true, nullptr},
        {"Edit15", 172, 135, "子供生存率", "95", true, "近代(昭和30年以降)"},
        {"Edit12", 367, 135, "女性再婚可能性", "10", true, nullptr},
        {"Edit4", 172, 166, "第１子男子が跡取りになる確率", "98", false, nullptr},
        {"Edit6", 367, 166, "男子の養子をもらえる確立", "50", false, "（跡取りがいなくなった場合）"},
        {"Edit5", 172, 197, "第１子女子が跡取りになる確率", "5", false, nullptr},
        {"Edit7", 367, 197, "女子の養女をもらえる確立", "50", false, "（跡取りがいなくなった場合）"},
        {"Edit1", 172, 238, "苗字の最大数", surnames.constData(), false, nullptr},
    };
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    // Text alone does not identify a label: 子供生存率 appears twice and ％ beside several boxes. The
    // condition on the geometry picks the one that belongs to the box being checked.
    auto labelAt = [&](const QString& text, auto where) {
      for (QLabel* l : labels) {
        if (l->text() == text && where(l->geometry())) return l;
      }
      // The cast gives this return the same type as the one above, which a lambda without a
      // declared return type requires.
      return static_cast<QLabel*>(nullptr);
    };
    QCOMPARE(int(d.findChildren<QLineEdit*>().size()), 15);
    for (const Row& r : rows) {
      QLineEdit* e = d.box(QString::fromUtf8(r.box));
      QVERIFY2(e, r.box);
      QCOMPARE(e->objectName(), QString::fromUtf8(r.box));
      QCOMPARE(e->geometry(), QRect(r.x, r.y, 31, 21));
      QCOMPARE(e->text(), QString::fromUtf8(r.text));
      // Four digits fit the box whole: with the cursor after them, as writing the text leaves it,
      // "1000" shows the same four glyphs as in a wide box (a clipped one is narrower).
      const QString kept = e->text();
      e->setText(QStringLiteral("1000"));
      QLineEdit wide;
      wide.setFont(e->font());
      wide.resize(200, e->height());
      wide.setText(e->text());
      const QList<int> inBox = glyphWidths(*e), inWide = glyphWidths(wide);
      // The first entry is dropped because it tells where the text starts, which may differ
      // between the two boxes; only the glyph widths have to agree.
      QVERIFY2(inBox.mid(1) == inWide.mid(1), r.box);
      QVERIFY2(inBox[0] >= 3, r.box);  // the "1" whole, clear of the frame
      e->setText(kept);
      const QRect g = e->geometry();
      // The caption ends left of the box and crosses its middle line. Edit13 is at 172, 11, so its
      // caption must end before 172 and cover the height of 21.
      QLabel* caption = labelAt(QString::fromUtf8(r.caption), [&](const QRect& lg) {
        return lg.right() < g.left() && lg.top() <= g.center().y() && lg.bottom() >= g.center().y();
      });
      QVERIFY2(caption && caption->buddy() == e, r.caption);
      // The sign starts within 7 pixels of the box's right edge and level with its top: for
      // Edit13, whose last column is 202, between 203 and 209.
      QLabel* unit = labelAt(QStringLiteral("％"), [&](const QRect& lg) {
        return lg.left() > g.right() && lg.left() < g.right() + 8 && lg.top() == g.top();
      });
      // This works both ways: a box that is no percentage must not have the sign beside it.
      QVERIFY2(static_cast<bool>(unit) == r.percent, r.box);
      if (r.sub) {
        // The small line sits higher than the caption's middle but less than 12 pixels above the
        // box: for Edit3, with its top at 42, it starts below 30.
        QLabel* sub = labelAt(QString::fromUtf8(r.sub), [&](const QRect& lg) {
          return lg.bottom() < caption->geometry().center().y() && lg.top() > g.top() - 12 &&
                 lg.right() < g.left();
        });
        QVERIFY2(sub, r.sub);
        QCOMPARE(sub->font().pixelSize(), 9);
      }
    }

    // Closing only hides it; it keeps what was typed.
    QPointer<TForm3> alive(&d);
    d.box(QStringLiteral("Edit4"))->setText(QStringLiteral("77"));
    d.close();
    QVERIFY(alive);
    QVERIFY(!d.isVisible());
    f.Button4Click();
    QVERIFY(d.isVisible());
    QCOMPARE(d.box(QStringLiteral("Edit4"))->text(), QStringLiteral("77"));
  }

  void boxTextsRoundTrip() {
    Started s(realDict());
    TForm1& f = s.f();
    // Every box at start.
    const duz::BoxTexts initial = duz::initial_box_texts(s.store->dict.SurnameAvailable);
    // The texts are gathered from the main window and from the detail dialog together, so this
    // covers the boxes of both.
    QCOMPARE(f.collectBoxTexts(), initial);

    // A distinct text per box lands in that box and comes back from it.
    duz::BoxTexts texts;
    // Each text carries its index in BoxTexts, which is also the number of the Box value. Two
    // boxes exchanged in writing or in reading would therefore show up as the wrong number.
    for (int i = 0; i < duz::kBoxCount; ++i) texts[static_cast<std::size_t>(i)] = "t" + std::to_string(i);
    f.writeBoxTexts(texts);
    QCOMPARE(ui(f).Edit1->text(), QStringLiteral("t%1").arg(static_cast<int>(duz::Box::FounderHouseCount)));
    QCOMPARE(ui(f).Edit2->text(), QStringLiteral("t%1").arg(static_cast<int>(duz::Box::StartYear)));
    QCOMPARE(s.w.form3->box(QStringLiteral("Edit1"))->text(),
             QStringLiteral("t%1").arg(static_cast<int>(duz::Box::SurnameLimit)));
    QCOMPARE(s.w.form3->box(QStringLiteral("Edit3"))->text(),
             QStringLiteral("t%1").arg(static_cast<int>(duz::Box::AvgChildrenOld)));
    QCOMPARE(ui(f).Edit3->text(), QStringLiteral("vuv"));  // the temple name is no setting
    // Comparing the whole set catches what the four boxes looked at above would miss.
    QCOMPARE(f.collectBoxTexts(), texts);

    // As a run uses them: read, fall back, show the values in effect.
    ui(f).Edit1->setText(QStringLiteral("0"));
    ui(f).Edit2->setText(QStringLiteral("1650"));
    duz::BoxTexts read = f.collectBoxTexts();
    // read is corrected in place along with the settings, so writing it back shows the values in
    // effect. The 0 founder houses turn into 10, while 1650 is accepted as it stands.
    duz::read_settings(read, s.store->settings, s.store->dict.SurnameAvailable, duz::year_of(s.store->Today));
    f.writeBoxTexts(read);
    QCOMPARE(ui(f).Edit1->text(), QStringLiteral("10"));
    QCOMPARE(ui(f).Edit2->text(), QStringLiteral("1650"));
    QCOMPARE(s.store->settings.StartYear, 1650);
    // Edit4 still held its "t" text, which is no number. The value put in its place is 90, not the
    // 98 the dialog starts with.
    QCOMPARE(s.w.form3->box(QStringLiteral("Edit4"))->text(), QStringLiteral("90"));
  }
};

// Supplies a main that creates the application object the widgets need and then runs the slots.
// The moc file is included after it because the Q_OBJECT class is declared in a source file, not
// in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
