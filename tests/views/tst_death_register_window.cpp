// The death-register window: its layout as the program creates it, the order buttons and the flag
// they share with the main window, its command, and the vertical writing of its cells by row.
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "export/register_csv.h"
#include "file_helpers.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "population/store.h"
#include "views/main/main_window.h"
#include "views/main/sample_state.h"
#include "views/register/death_register_window.h"
#include "views/register/memorial_window.h"
#include "views/register/register_model.h"

using namespace duz::views;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The width of the pixels in rect that differ from the background colour.
int inkWidth(const QImage& img, const QRect& rect, QRgb background) {
  int left = rect.right() + 1, right = rect.left() - 1;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (img.pixel(x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return right - left + 1;
}

}  // namespace

class TestTForm2 : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void windowStartsAsDesigned() {
    std::uint8_t order = 1;
    duz::Store store(100, 10);
    TForm2 f(store, order);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.windowTitle(), q("サンプルデータによる過去帳例"));
    QCOMPARE(f.size(), QSize(1014, 730));
    QCOMPARE(f.font().pixelSize(), 11);
    QCOMPARE(f.Button1->text(), q("死亡順"));
    QCOMPARE(f.Button2->text(), q("檀家分け"));
    QCOMPARE(f.Button3->text(), q("過去帳CSV保存"));
    QVERIFY(!f.Button1->isEnabled());
    QVERIFY(!f.Button2->isEnabled());
    QVERIFY(f.Button3->isEnabled());
    QVERIFY(f.ProgressBar1->isHidden());
    QCOMPARE(f.Label17->text(), q("過去帳記載人数 ="));
    QCOMPARE(f.Label27->text(), q("0"));
    StringGrid& g = *f.StringGrid1;
    QCOMPARE(g.colCount(), 1);
    QCOMPARE(g.rowCount(), 11);
    QCOMPARE(g.fixedCols(), 0);
    QCOMPARE(g.fixedRows(), 0);
    QCOMPARE(g.colWidth(0), 40);
    QCOMPARE(g.gridLineWidth(), 0);
    QCOMPARE(g.font().pixelSize(), 27);
    QVERIFY(g.font().families().contains(q("IPAMincho")));
    const int heights[] = {40, 60, 20, 40, 22, 60, 30, 260, 160, 100, 350};
    for (int r = 0; r < 11; ++r) QCOMPARE(g.rowHeight(r), heights[r]);
    for (int r = 0; r < 11; ++r) QVERIFY(g.cell(0, r).isEmpty());

    // The panel spans the top, its labels on the right; the grid fills the rest, both with the
    // window.
    f.showRegister();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.resize(1214, 830);
    QTRY_COMPARE(f.Panel1->width(), 1214);
    QVERIFY(f.Label27->geometry().right() < 1214 && f.Label27->x() > f.Button3->geometry().right());
    QVERIFY(f.Label17->geometry().right() <= f.Label27->x());
    QCOMPARE(g.geometry(), QRect(0, f.Panel1->height(), 1214, 830 - f.Panel1->height()));
  }

  // Each order button sets the flag once and gives the grid the focus; pressed again it does
  // neither. The flag is the main window's.
  void orderButtonsSwitchTheMainWindowsFlag() {
    duz::Store store(100, 10);
    duz::FixedClock clock(duz::encode_date(2026, 12, 30), 1);
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    AppWindows w = create_windows(store, clock, o);
    TForm1& main = *w.form1;
    TForm2& f = *w.form2;
    QCOMPARE(int(main.deathRegisterOrder()), 1);
    f.showRegister();
    main.worker().waitForIdle();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    struct Step {
      void (TForm2::*click)();
      int order;
      bool focusesGrid;
    };
    const Step steps[] = {
        {&TForm2::Button1Click, 1, false},  // already in order of death
        {&TForm2::Button2Click, 0, true},
        {&TForm2::Button2Click, 0, false},
        {&TForm2::Button1Click, 1, true},
        {&TForm2::Button1Click, 1, false},
    };
    for (const Step& s : steps) {
      f.Button3->setFocus();
      QVERIFY(f.Button3->hasFocus());
      (f.*s.click)();
      main.worker().waitForIdle();
      QCOMPARE(int(main.deathRegisterOrder()), s.order);
      QCOMPARE(f.StringGrid1->hasFocus(), s.focusesGrid);
      QCOMPARE(f.Button3->hasFocus(), !s.focusesGrid);
    }
    // Saving, cancelled in its dialog, writes nothing and changes nothing.
    SaveHooks cancel;
    cancel.chooseFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    cancel.showError = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
    f.setSaveHooks(cancel);
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QCOMPARE(int(main.deathRegisterOrder()), 1);
  }

  // After a run the register lists the sample's dead, column by column in the flag's order; the
  // order buttons reorder it, "過去帳CSV保存" saves it, "年忌法要" opens the year's services.
  void filledFromTheSampleAfterARun() {
    auto store = std::make_unique<duz::Store>(300'000, 3'000);
    duz::FixedClock clock(duz::encode_date(2026, 12, 30), 5);
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    AppWindows w = create_windows(*store, clock, o);
    TForm1& main = *w.form1;
    TForm2& f = *w.form2;
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("register.csv"));
    SaveHooks hooks;
    hooks.chooseFile = [&](QWidget*, const QString&, const QString&) { return file; };
    hooks.showError = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
    f.setSaveHooks(hooks);
    main.show();
    // Forty founding houses from 1700: some thousand dead.
    main.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("40"));
    main.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("1700"));
    QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("Button6")), Qt::LeftButton);
    auto* kakochou = main.findChild<QPushButton*>(QStringLiteral("kakochou"));
    auto* create = main.findChild<QPushButton*>(QStringLiteral("Button6"));
    QTest::mouseClick(kakochou, Qt::LeftButton);
    QVERIFY(f.isVisible());
    // Listed by the worker: until its end is handled the window says so, its bar shows, and the
    // commands that would change the sample, or read it again, are off.
    QVERIFY(f.listing());
    QCOMPARE(main.sampleState().state(), SampleState::State::Saving);
    QCOMPARE(f.Label27->text(), q("作成中"));
    QVERIFY(f.ProgressBar1->isVisible());
    QCOMPARE(f.registerModel().count(), 0);
    for (QPushButton* b : {f.Button1, f.Button2, f.Button3, f.Button4, kakochou, create}) QVERIFY(!b->isEnabled());
    if (const QByteArray shots = qgetenv("DUZ_SCREENSHOTS"); !shots.isEmpty()) {
      f.grab().save(QString::fromUtf8(shots) + q("/kakocho_listing.png"));
    }
    main.worker().waitForIdle();
    QVERIFY(!f.listing() && !f.ProgressBar1->isVisible());
    QVERIFY(main.sampleState().idle());
    QVERIFY(kakochou->isEnabled() && create->isEnabled());

    const std::vector<int32_t> byDeath = duz::death_register(*store, duz::RegisterOrder::by_death);
    const std::vector<int32_t> byHouse = duz::death_register(*store, duz::RegisterOrder::by_house);
    // Enough dead for the count's thousands separator.
    QVERIFY(byDeath.size() >= 1000);
    QCOMPARE(f.Label27->text(), QString::fromStdString(duz::format_thousands(static_cast<int64_t>(byDeath.size()))));
    QCOMPARE(f.StringGrid1->colCount(), static_cast<int>(byDeath.size()));
    QVERIFY(f.Button1->isEnabled() && f.Button2->isEnabled());
    const int kaimyou = RegisterModel::KaimyouRow;
    auto kaimyouOf = [&](int32_t p) { return QString::fromStdString(duz::utf8(store->Persons[p].kaimyou.view())); };
    QCOMPARE(f.StringGrid1->cell(0, kaimyou), kaimyouOf(byDeath.front()));
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    main.worker().waitForIdle();
    QCOMPARE(int(main.deathRegisterOrder()), 0);
    QCOMPARE(f.registerModel().persons(), byHouse);
    QCOMPARE(f.StringGrid1->cell(0, kaimyou), kaimyouOf(byHouse.front()));

    QTest::mouseClick(f.Button3, Qt::LeftButton);
    main.worker().waitForIdle();
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::string header;
    std::getline(in, header);
    QVERIFY2(header.find("house,house_label,person") != std::string::npos, header.c_str());
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    QCOMPARE(lines, byHouse.size());

    QTest::mouseClick(f.Button4, Qt::LeftButton);
    main.worker().waitForIdle();
    QVERIFY(f.memorialWindow() && f.memorialWindow()->isVisible());
    f.grab().save(QStringLiteral("/tmp/duz_tform2_filled.png"));

    // The services' count stays in place whatever era caption stands before it.
    MemorialWindow& memorial = *f.memorialWindow();
    auto* caption = memorial.findChild<QLabel*>(QStringLiteral("YearCaption"));
    auto* count = memorial.findChild<QLabel*>(QStringLiteral("CountLabel"));
    memorial.layout()->activate();
    const int x = count->x();
    QSet<QString> captions;
    for (int year : {2026, 1900, 1469, 1989, 100}) {
      memorial.setYear(year);
      memorial.layout()->activate();
      captions << caption->text();
      QVERIFY2(count->x() == x, qPrintable(caption->text()));
    }
    QCOMPARE(int(captions.size()), 5);

    // Every house's first address line is the main window's box as it reads when the services are
    // shown and saved.
    auto* address1 = main.findChild<QLineEdit*>(QStringLiteral("jyuusyo1"));
    address1->setText(q("京都府下京区"));
    memorial.setYear(2026);
    main.worker().waitForIdle();
    const std::vector<duz::Memorial> services = memorial.model().memorials();
    QVERIFY(!services.empty());
    const QString shown = memorial.model().text(0, MemorialModel::AddressCol);
    QVERIFY2(shown.startsWith(q("京都府下京区")), qPrintable(shown));
    if (const QByteArray shots = qgetenv("DUZ_SCREENSHOTS"); !shots.isEmpty()) {
      memorial.grab().save(QString::fromUtf8(shots) + q("/nenki_address.png"));
    }
    file = dir.filePath(QStringLiteral("nenki.csv"));
    QVERIFY(memorial.saveCsv());
    main.worker().waitForIdle();
    const QString reference = dir.filePath(QStringLiteral("nenki_reference.csv"));
    QVERIFY(duz::write_memorial_csv(*store, services, duz::sj("京都府下京区"), reference.toStdString()).ok);
    auto bytes = [](const QString& name) { return duz::test::read_all(name.toStdString()); };
    QCOMPARE(bytes(file), bytes(reference));
    QVERIFY(bytes(file).find("京都府下京区") != std::string::npos);
  }

  // Row 7 is written in 20-point characters, every other row in 14-point ones, each line standing
  // in the middle of its cell.
  void cellsAreWrittenVerticallyByRow() {
    QCOMPARE(TForm2::rowFontPixels(7), 27);
    QCOMPARE(TForm2::rowFontPixels(8), 19);
    QCOMPARE(TForm2::rowFontPixels(0), 19);

    std::uint8_t order = 1;
    duz::Store store(100, 10);
    TForm2 f(store, order);
    StringGrid& g = *f.StringGrid1;
    g.setCell(0, 7, q("釋浄雲"));
    g.setCell(0, 8, q("釋浄雲"));
    g.setCell(0, 10, q("昭和五十年"));
    f.showRegister();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    if (const QByteArray dir = qgetenv("DUZ_SCREENSHOTS"); !dir.isEmpty()) {
      f.grab().save(QString::fromUtf8(dir) + q("/kakocho.png"));
    }
    f.resize(600, 1200);
    QTRY_VERIFY(g.viewport()->height() > 1000);
    const QImage img = g.viewport()->grab().toImage();
    const QRgb background = img.pixel(g.visualRect(g.indexOf(0, 9)).center());
    const QRect row7 = g.visualRect(g.indexOf(0, 7));
    const QRect row8 = g.visualRect(g.indexOf(0, 8));
    const int wide = inkWidth(img, row7, background);
    const int narrow = inkWidth(img, row8, background);
    QVERIFY2(wide > narrow + 4, qPrintable(QStringLiteral("%1 vs %2").arg(wide).arg(narrow)));
    QVERIFY(wide <= 27 && narrow <= 19);
  }
};

QTEST_MAIN(TestTForm2)
#include "tst_death_register_window.moc"
