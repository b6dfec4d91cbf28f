// The house record window: its layout, the full listing of a house with its filters and
// present-day rules, the flag buttons, the coloured underlines, and the person detail of one
// generation block.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

#include "dict_fixture.h"
#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "views/grid/window_placement.h"
#include "views/house_record/house_record_window.h"

using namespace duz::views;
using duz::encode_date;
using duz::Sex;
using duz::TDateTime;

namespace {

TDateTime d(int y, int m, int day) { return encode_date(y, m, day); }

struct Person {
  int32_t house;
  const char* name;
  Sex sex;
  const char* relation;
  const char* remark;
  TDateTime birth;
  TDateTime death;
  int32_t death_age;
  const char* kaimyou;
  TDateTime married;
  int32_t marriage_age;
  int32_t went_to = 0;
};

// Five houses written by hand. Today is 2026-12-30; the clock says 2027-06-01 noon, so that a
// death in between is past for the full listing and still to come for the person detail.
//   house 1: founder couple and four children (1 … 6), the heir's couple and two children
//            (7 … 10), the heir's remarriage after a divorce with one child (11 … 13)
//   house 2: a remarriage block that repeats the wife (14 … 16)
//   house 3: nobody to list (17, 18)
//   house 4: a repeated husband whose wife's relation names nobody (19, 20)
//   house 5: a couple and the children who leave in every way there is (21 … 27)
const Person kPersons[] = {
    {1, "太郎", Sex::male, "初代", "先祖", d(1900, 1, 1), d(1970, 5, 5), 70, "光徳", d(1925, 4, 1), 25},
    {1, "花子", Sex::female, "初代の妻", "他家から", d(1903, 2, 2), d(1980, 8, 8), 77, "清雲", d(1925, 4, 1), 22},
    {1, "一郎", Sex::male, "太郎の長男", "跡取り", d(1926, 6, 6), d(2027, 3, 1), 101, "光雲", d(1950, 5, 5), 24},
    {1, "春子", Sex::female, "太郎の長女", "高橋家の五郎の妻となる", d(1928, 3, 3), d(2030, 1, 1), 102, "慈峰",
     d(1950, 10, 10), 22, 2},
    {5, "二郎", Sex::male, "太郎の次男", "分家", d(1930, 7, 7), d(2001, 1, 1), 71, "松寿", d(1955, 1, 1), 25},
    {1, "夏子", Sex::female, "太郎の次女", "行方知らず", d(1932, 9, 9), d(1990, 1, 1), 58, "栄", 0, 0},
    {1, "一郎", Sex::male, "二代目", "次期当主", d(1926, 6, 6), d(2027, 3, 1), 101, "光雲", d(1950, 5, 5), 24},
    {1, "秋子", Sex::female, "一郎の妻", "離別", d(1928, 4, 4), d(1960, 2, 2), 32, "徳", d(1950, 5, 5), 22},
    {1, "三郎", Sex::male, "一郎の長男", "家族", d(1952, 3, 3), d(2040, 1, 1), 88, "寿", d(2030, 1, 1), 78},
    {1, "冬子", Sex::female, "一郎の長女", "家族", d(2027, 9, 1), d(2100, 1, 1), 73, "栄", 0, 0},
    {1, "々", Sex::male, "二代目", "次期当主", d(1926, 6, 6), d(2027, 3, 1), 101, "光雲", d(1961, 1, 1), 35},
    {1, "雪子", Sex::female, "一郎の2番目の妻", "鈴木家の雪子で嫁に来た", d(1935, 5, 5), d(2020, 1, 1), 85, "雲",
     d(1961, 1, 1), 26},
    {1, "四郎", Sex::male, "一郎の次男", "中村家の梅子の夫になる", d(1962, 2, 2), d(2026, 6, 6), 64, "峰",
     d(1990, 1, 1), 28, 2},
    {2, "新吉", Sex::male, "梅子の2番目の夫", "田中家の新吉で養子に入る", d(1940, 1, 1), d(2010, 1, 1), 70, "清",
     d(1965, 3, 3), 25},
    {2, "々", Sex::female, "二代目", "", d(1942, 2, 2), d(2015, 1, 1), 73, "慈", d(1965, 3, 3), 23},
    {2, "五郎", Sex::male, "新吉の長男", "家族", d(1966, 6, 6), d(2050, 1, 1), 84, "松", 0, 0},
    {3, "々", Sex::male, "二代目", "", d(1900, 1, 1), d(1960, 1, 1), 60, "光", d(1930, 1, 1), 30},
    {3, "六郎", Sex::male, "々の長男", "跡取り", d(1931, 1, 1), d(1990, 1, 1), 59, "徳", d(1955, 1, 1), 24},
    {4, "々", Sex::male, "二代目", "", d(1900, 1, 1), d(1960, 1, 1), 60, "光", d(1930, 1, 1), 30},
    {4, "松子", Sex::female, "妻", "他家から", d(1905, 1, 1), d(1970, 1, 1), 65, "寿", d(1930, 1, 1), 25},
    {5, "二郎", Sex::male, "初代", "先祖", d(1930, 7, 7), d(2001, 1, 1), 71, "松寿", d(1955, 1, 1), 25},
    {5, "竹子", Sex::female, "初代の妻", "他家から", d(1933, 1, 1), d(2005, 1, 1), 72, "清", d(1955, 1, 1), 22},
    {5, "梅子", Sex::female, "二郎の長女", "他家へ嫁ぐ", d(1956, 1, 1), d(2000, 1, 1), 44, "雲", d(1978, 1, 1), 22},
    {5, "七郎", Sex::male, "二郎の長男", "奉公に出る", d(1957, 1, 1), d(2000, 1, 1), 43, "峰", 0, 0},
    {5, "八郎", Sex::male, "二郎の次男", "独立", d(1958, 1, 1), d(2000, 1, 1), 42, "光", 0, 0},
    {5, "九郎", Sex::male, "二郎の三男", "他家へ養子", d(1959, 1, 1), d(2000, 1, 1), 41, "徳", 0, 0},
    {5, "十郎", Sex::male, "二郎の四男", "家族", d(1960, 1, 1), d(2000, 1, 1), 40, "寿", 0, 0},
};

struct Fixture {
  std::unique_ptr<duz::Store> store = std::make_unique<duz::Store>(100, 10);
  duz::FixedClock clock{d(2027, 6, 1) + 0.5, 1};
  std::unique_ptr<TForm4> form;
  int32_t selected = 1;

  Fixture() {
    duz::Store& s = *store;
    s.Today = d(2026, 12, 30);
    int32_t k = 1;
    for (const Person& p : kPersons) {
      duz::TDateRec2& r = s.Persons[k++];
      r.house = r.home_house = p.house;
      r.name = duz::sj(p.name);
      r.sex = p.sex;
      r.relation = duz::sj(p.relation);
      r.remark = duz::sj(p.remark);
      r.birth = p.birth;
      r.death = p.death;
      r.death_age = p.death_age;
      r.kaimyou = duz::sj(p.kaimyou);
      r.married = p.married;
      r.marriage_age = p.marriage_age;
      r.went_to = p.went_to;
    }
    s.PersonCount = k;
    s.HouseCount = 5;
    s.Houses[1].block_starts = {1, 7, 11};
    s.Houses[1].block_ends = {6, 10, 13};
    s.Houses[2].block_starts = {14};
    s.Houses[2].block_ends = {16};
    s.Houses[3].block_starts = {17};
    s.Houses[3].block_ends = {18};
    s.Houses[4].block_starts = {19};
    s.Houses[4].block_ends = {20};
    s.Houses[5].block_starts = {21};
    s.Houses[5].block_ends = {27};
    form = std::make_unique<TForm4>(s, clock);
    form->setSelectedHouse([this] { return selected; });
  }
  TForm4& f() { return *form; }
  StringGrid& grid() { return *form->StringGrid1; }
};

QString rowText(const StringGrid& g, int r) {
  QStringList cells;
  for (int c = 0; c < TForm4::kColumns; ++c) cells << g.cell(c, r);
  return cells.join(u'|');
}

// Column 0 of every listed row, the person indexes in listing order.
std::vector<int> listed(const StringGrid& g) {
  std::vector<int> out;
  for (int r = 1; r < g.rowCount(); ++r) out.push_back(g.cell(0, r).toInt());
  return out;
}

// The colour of the grid's pixel at (x, y) of the cell (col, row), as drawn.
QColor pixel(StringGrid& g, int col, int row, int x, int y) {
  const QRect cell = g.visualRect(g.indexOf(col, row));
  const QImage img = g.viewport()->grab().toImage();
  return img.pixelColor(cell.left() + x, cell.top() + y);
}

}  // namespace

class TestTForm4 : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void layoutAsDesigned() {
    Fixture fx;
    TForm4& f = fx.f();
    QCOMPARE(f.windowTitle(), QStringLiteral("Form4"));
    QCOMPARE(f.size(), QSize(1105, 584));
    const std::pair<QPushButton*, const char*> buttons[] = {{f.Button1, "未来予想"}, {f.Button2, "男のみ"},
                                                            {f.Button3, "女のみ"},   {f.Button4, "両方"},
                                                            {f.Button5, "家族のみ"}, {f.All, "All"}};
    for (const auto& [b, text] : buttons) QCOMPARE(b->text(), QString::fromUtf8(text));
    QCOMPARE(f.Label1->text(), QStringLiteral("知力"));
    QCOMPARE(f.Label2->text(), QStringLiteral("財力"));
    QCOMPARE(f.Label3->text(), QStringLiteral("腕力"));
    for (QLabel* l : {f.Label101, f.Label102, f.Label103}) QCOMPARE(l->text(), QStringLiteral("0000"));
    QVERIFY(f.futureHidden() && f.showMale() && f.showFemale() && !f.familyOnly());

    StringGrid& g = fx.grid();
    QCOMPARE(g.colCount(), 12);
    QCOMPARE(g.rowCount(), 30);
    QCOMPARE(g.fixedCols(), 0);
    QCOMPARE(g.fixedRows(), 1);
    // The designed widths; 続柄, 享年 and 戒名 are widened to their texts (columnsHoldTheirTexts).
    const int widths[12] = {30, 100, 30, 100, 300, 100, 100, 30, 100, 100, 100, 100};
    for (int c = 0; c < 12; ++c) {
      if (c == 3 || c == 7 || c == 8) {
        QVERIFY(g.colWidth(c) >= widths[c]);
      } else {
        QCOMPARE(g.colWidth(c), widths[c]);
      }
    }
    QCOMPARE(rowText(g, 0), QStringLiteral("No|名前|性別|続柄|備考|誕生日|死亡日|享年|戒名|結婚年|結婚年齢|"));

    f.setScores(712, 45, 1003);
    QCOMPARE(f.Label101->text(), QStringLiteral("712"));
    QCOMPARE(f.Label102->text(), QStringLiteral("45"));
    QCOMPARE(f.Label103->text(), QStringLiteral("1003"));

    // The grid follows the window on every side.
    f.resize(900, 400);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(g.geometry().bottom(), f.height() - 1);
    QCOMPARE(g.geometry().right(), f.width() - 1);
  }

  // 続柄, 享年 and 戒名 hold every text of the listing and the widest their fields allow: the
  // years so far of a person who is still alive, an age at divorce, a relation of 15 double-byte
  // characters and a posthumous name of 10.
  void columnsHoldTheirTexts() {
    Fixture fx;
    fx.f().All_disp(1);
    StringGrid& g = fx.grid();
    QCOMPARE(g.cell(7, 3), QStringLiteral("--99--"));  // 春子, born 1928, dies after the present
    QCOMPARE(g.cell(7, 7), QStringLiteral("(離婚時) 32"));
    struct Case {
      int col;
      QString text;
    };
    std::vector<Case> cases = {
        {7, QStringLiteral("--108--")},
        {7, QStringLiteral("(離婚時) 102")},
        {3, QStringLiteral("善左衛門之助の二十三番目の妻")},
        {3, QString(15, u'鬱')},
        {8, QStringLiteral("釋大慈院光雲峰寿居士")},
    };
    for (int r = 0; r < g.rowCount(); ++r) {
      for (int col : {3, 7, 8}) cases.push_back({col, g.cell(col, r)});
    }
    const QFontMetrics fm = g.fontMetrics();
    for (const Case& c : cases) {
      // A relation or posthumous name the record's field can hold.
      if (c.col == 3) QVERIFY(duz::sj(c.text.toStdString()).size() <= decltype(duz::TDateRec2::relation)::capacity);
      if (c.col == 8) QVERIFY(duz::sj(c.text.toStdString()).size() <= decltype(duz::TDateRec2::kaimyou)::capacity);
      QVERIFY2(fm.horizontalAdvance(c.text) + 6 <= g.colWidth(c.col),
               qPrintable(QStringLiteral("%1 in %2").arg(c.text).arg(g.colWidth(c.col))));
    }
  }

  // The first time it opens, the window stands centred on its owner as far as the screen allows
  // (the placement itself is tested with the other windows'); afterwards where the user left it.
  void opensCentredOnTheMainWindow() {
    duz::Store store(10, 2);
    duz::FixedClock clock(d(2026, 12, 30), 1);
    QWidget owner;
    owner.setGeometry(200, 150, 1300, 800);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TForm4 f(store, clock, &owner);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(f.frameGeometry().topLeft(), placed_frame(f.frameGeometry().size(), owner.frameGeometry(), screen));
    QVERIFY(screen.contains(f.frameGeometry().topLeft()));
    f.hide();
    f.move(10, 10);
    f.show();
    QCOMPARE(f.pos(), QPoint(10, 10));
  }

  // The whole listing of house 1 with the future hidden (clock 2027-06-01) and shown: the heir's
  // child record and the repeat record are left out, the rest told up to now.
  void fullListing() {
    Fixture fx;
    TForm4& f = fx.f();
    StringGrid& g = fx.grid();
    f.AllClick();
    const QStringList hidden = {
        "1|太郎|男|初代|先祖|1900/01/01|1970/05/05|70|光徳|1925/04/01|25|1",
        "2|花子|女|初代の妻|他家から|1903/02/02|1980/08/08|77|清雲|1925/04/01|22|1",
        "4|春子|女|太郎の長女|高橋家の五郎の妻となる|1928/03/03|--|--99--|--|父 (28)|母 (25)|1",
        "5|二郎|男|太郎の次男|分家|1930/07/07|2001/01/01|71|松寿|父 (30)|母 (27)|5",
        "6|夏子|女|太郎の次女|行方知らず|1932/09/09|--|--|--|父 (32)|母 (29)|1",
        "7|一郎|男|二代目|次期当主|1926/06/06|2027/03/01|101|光雲|1950/05/05|24|1",
        "8|秋子|女|一郎の妻|離別|1928/04/04|(離婚日) 1960/02/02|(離婚時) 32|徳|1950/05/05|22|1",
        "9|三郎|男|一郎の長男|家族|1952/03/03|--|--75--|--|--|--|1",
        "10|||||||||||1",
        "12|雪子|女|一郎の2番目の妻|鈴木家の雪子で嫁に来た|1935/05/05|2020/01/01|85|雲|1961/01/01|26|1",
        "13|四郎|男|一郎の次男|中村家の梅子の夫になる|1962/02/02|2026/06/06|64|峰|父 (36)|母 (27)|1",
    };
    QCOMPARE(g.rowCount(), hidden.size() + 1);
    QCOMPARE(g.fixedRows(), 1);
    for (int r = 1; r < g.rowCount(); ++r) QCOMPARE(rowText(g, r), hidden[r - 1]);

    // "未来予想" tells the simulated future; the caption stays.
    f.Button1->click();
    QVERIFY(!f.futureHidden());
    QCOMPARE(f.Button1->text(), QStringLiteral("未来予想"));
    QCOMPARE(rowText(g, 3), QStringLiteral("4|春子|女|太郎の長女|高橋家の五郎の妻となる|1928/03/03|2030/01/01|102|慈峰|父 (28)|母 (25)|1"));
    QCOMPARE(rowText(g, 5), QStringLiteral("6|夏子|女|太郎の次女|行方知らず|1932/09/09|--|--|--|父 (32)|母 (29)|1"));
    QCOMPARE(rowText(g, 8), QStringLiteral("9|三郎|男|一郎の長男|家族|1952/03/03|2040/01/01|88|寿|父 (26)|母 (24)|1"));
    QCOMPARE(rowText(g, 9), QStringLiteral("10|冬子|女|一郎の長女|家族|2027/09/01|2100/01/01|73|栄|父 (101)|母 (99)|1"));

    // Hidden again: the unborn person's row is emptied, not left with the future's texts.
    f.Button1->click();
    QCOMPARE(rowText(g, 9), QStringLiteral("10|||||||||||1"));
  }

  void filters() {
    struct Case {
      const char* what;
      int32_t house;
      std::vector<void (TForm4::*)()> presses;
      std::vector<int> rows;
    };
    const Case cases[] = {
        {"both sexes", 1, {}, {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13}},
        {"men only", 1, {&TForm4::Button2Click}, {1, 5, 7, 9, 13}},
        {"women only", 1, {&TForm4::Button3Click}, {2, 4, 6, 8, 10, 12}},
        {"men only twice", 1, {&TForm4::Button2Click, &TForm4::Button2Click}, {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13}},
        {"women only, then men only", 1, {&TForm4::Button3Click, &TForm4::Button2Click}, {1, 5, 7, 9, 13}},
        {"men only, then both", 1, {&TForm4::Button2Click, &TForm4::Button4Click},
         {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13}},
        // Went to another house (4, 13), founded a branch (5), divorced (8).
        {"family only", 1, {&TForm4::Button5Click}, {1, 2, 6, 7, 9, 10, 12}},
        {"family only and men only", 1, {&TForm4::Button5Click, &TForm4::Button2Click}, {1, 7, 9}},
        {"family only twice", 1, {&TForm4::Button5Click, &TForm4::Button5Click}, {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13}},
        {"every child who leaves", 5, {}, {21, 22, 23, 24, 25, 26, 27}},
        {"family only keeps those who stay", 5, {&TForm4::Button5Click}, {21, 22, 27}},
        {"the repeat record is never listed", 2, {}, {14, 16}},
    };
    for (const Case& c : cases) {
      Fixture fx;
      fx.selected = c.house;
      for (auto press : c.presses) (fx.f().*press)();
      fx.f().AllClick();
      QVERIFY2(listed(fx.grid()) == c.rows, c.what);
    }
  }

  void houseWithNobodyToList() {
    Fixture fx;
    StringGrid& g = fx.grid();
    fx.f().All_disp(1);
    fx.f().All_disp(3);
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.cell(0, 0), QStringLiteral("No"));
    // No house selected, or a house that is not in the table.
    for (int32_t h : {0, 6, -1}) {
      fx.f().All_disp(1);
      fx.f().All_disp(h);
      QCOMPARE(g.rowCount(), 1);
    }
    // Two rows keep the heading as it was; more fix it again.
    fx.selected = 4;
    fx.f().Button4Click();
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.fixedRows(), 0);
    fx.f().All_disp(2);
    QCOMPARE(g.fixedRows(), 1);
  }

  void flagButtonsMoveTheFocus() {
    Fixture fx;
    TForm4& f = fx.f();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    for (QPushButton* b : {f.Button2, f.Button3}) {
      QTest::mouseClick(b, Qt::LeftButton);
      QCOMPARE(f.focusWidget(), b);
      QVERIFY(f.showMale() != f.showFemale());
      QTest::mouseClick(b, Qt::LeftButton);
      QCOMPARE(f.focusWidget(), f.Button4);
      QVERIFY(f.showMale() && f.showFemale());
    }

    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QVERIFY(f.familyOnly());
    QCOMPARE(f.Button5->text(), QStringLiteral("家族外も"));
    QCOMPARE(listed(fx.grid()), (std::vector<int>{1, 2, 6, 7, 9, 10, 12}));
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QVERIFY(!f.familyOnly());
    QCOMPARE(f.Button5->text(), QStringLiteral("家族のみ"));

    // The flags survive hiding and showing.
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    f.hide();
    f.show();
    QVERIFY(!f.futureHidden());
  }

  void underlineColours() {
    Fixture fx;
    TForm4& f = fx.f();
    StringGrid& g = fx.grid();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    struct Case {
      const char* text;
      QColor colour;  // invalid: no line
    };
    const Case cases[] = {
        {"佐藤家の秋子で嫁に来た", QColor(128, 0, 128)},
        {"田中家の新吉で養子に入る", QColor(192, 192, 192)},
        {"高橋家の五郎の妻となる", QColor(255, 0, 0)},
        {"中村家の梅子の夫になる", QColor(0, 128, 0)},
        {"嫁に来た、後に夫になる", QColor(0, 128, 0)},  // both lines, the last on top
        {"夫になる、後に妻となる", QColor(0, 128, 0)},  // drawn in the fixed order, not the text's
        {"家族", QColor()},
    };
    int row = 1;
    for (const Case& c : cases) g.setCell(4, row++, QString::fromUtf8(c.text));
    g.setCell(3, 1, QStringLiteral("鈴木家の雪子で嫁に来た"));  // any column
    QTest::qWait(0);
    const int h = g.rowHeight(1);
    const QColor base = pixel(g, 4, 7, 150, h - 2);
    row = 1;
    for (const Case& c : cases) {
      const QColor want = c.colour.isValid() ? c.colour : base;
      for (int x : {0, 150, 299}) {
        QVERIFY2(pixel(g, 4, row, x, h - 2) == want, c.text);
        QVERIFY2(pixel(g, 4, row, x, h - 3) == want, c.text);
      }
      // Two pixels high, and 2 pixels above the bottom edge.
      QVERIFY2(pixel(g, 4, row, 150, h - 4) != c.colour, c.text);
      QVERIFY2(pixel(g, 4, row, 150, h - 1) != c.colour, c.text);
      ++row;
    }
    QCOMPARE(pixel(g, 3, 1, 50, h - 2), QColor(128, 0, 128));
    QCOMPARE(pixel(g, 3, 2, 50, h - 2), base);

    // From a listing: the incoming wife's remark is underlined in purple.
    f.All_disp(1);
    QTest::qWait(0);
    QCOMPARE(g.cell(4, 10), QStringLiteral("鈴木家の雪子で嫁に来た"));
    QCOMPARE(pixel(g, 4, 10, 150, h - 2), QColor(128, 0, 128));
    QCOMPARE(pixel(g, 4, 3, 150, h - 2), QColor(255, 0, 0));
  }

  // The person detail tells up to Today, names repeat records from the spouse's relation and
  // lists every person of the block of the shown sexes.
  void personDetail() {
    struct Case {
      const char* what;
      int32_t house, first, last;
      void (TForm4::*press)();
      QStringList rows;
    };
    const Case cases[] = {
        {"a repeated husband", 1, 11, 13, nullptr,
         {"11|一郎|男|二代目|次期当主|1926/06/06|--|--100--|--|1961/01/01|35|1",
          "12|雪子|女|一郎の2番目の妻|鈴木家の雪子で嫁に来た|1935/05/05|2020/01/01|85|雲|1961/01/01|26|1",
          "13|四郎|男|一郎の次男|中村家の梅子の夫になる|1962/02/02|2026/06/06|64|峰|父 (36)|母 (27)|1"}},
        {"a repeated wife", 2, 14, 16, nullptr,
         {"14|新吉|男|梅子の2番目の夫|田中家の新吉で養子に入る|1940/01/01|2010/01/01|70|清|1965/03/03|25|2",
          "15|梅子|女|二代目||1942/02/02|2015/01/01|73|慈|1965/03/03|23|2",
          "16|五郎|男|新吉の長男|家族|1966/06/06|--|--60--|--|父 (26)|母 (24)|2"}},
        {"a relation that names nobody", 4, 19, 20, nullptr,
         {"19||男|二代目||1900/01/01|1960/01/01|60|光|1930/01/01|30|4",
          "20|松子|女|妻|他家から|1905/01/01|1970/01/01|65|寿|1930/01/01|25|4"}},
        {"men only", 1, 11, 13, &TForm4::Button2Click,
         {"11|一郎|男|二代目|次期当主|1926/06/06|--|--100--|--|1961/01/01|35|1",
          "13|四郎|男|一郎の次男|中村家の梅子の夫になる|1962/02/02|2026/06/06|64|峰|父 (36)|母 (27)|1"}},
        // The heir's child record and those who left are listed; Today is before the heir's death.
        {"no filter but sex", 1, 1, 4, nullptr,
         {"1|太郎|男|初代|先祖|1900/01/01|1970/05/05|70|光徳|1925/04/01|25|1",
          "2|花子|女|初代の妻|他家から|1903/02/02|1980/08/08|77|清雲|1925/04/01|22|1",
          "3|一郎|男|太郎の長男|跡取り|1926/06/06|--|--100--|--|父 (26)|母 (23)|1",
          "4|春子|女|太郎の長女|高橋家の五郎の妻となる|1928/03/03|--|--98--|--|父 (28)|母 (25)|1"}},
        {"the future shown", 1, 7, 7, &TForm4::Button1Click,
         {"7|一郎|男|二代目|次期当主|1926/06/06|2027/03/01|101|光雲|1950/05/05|24|1"}},
        {"a block beyond the records in use", 1, 27, 28, nullptr, {}},
    };
    for (const Case& c : cases) {
      Fixture fx;
      fx.f().Button5Click();  // family only does not apply to the detail
      if (c.press) (fx.f().*c.press)();
      fx.f().AllClick();  // a longer listing first: none of its rows may remain
      fx.f().showBlock(c.house, c.first, c.last);
      StringGrid& g = fx.grid();
      QVERIFY2(g.rowCount() == c.rows.size() + 1, c.what);
      QVERIFY2(g.model()->rowCount() == g.rowCount() - g.fixedRows(), c.what);
      for (int r = 1; r < g.rowCount(); ++r) {
        const QString row = rowText(g, r);
        QVERIFY2(row == c.rows[r - 1], qPrintable(QString::fromUtf8(c.what) + QStringLiteral(": ") + row));
      }
    }
  }

  void noStaleRowsAfterALongListing() {
    Fixture fx;
    StringGrid& g = fx.grid();
    fx.f().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.f()));
    fx.f().All_disp(1);
    QCOMPARE(g.rowCount(), 12);
    fx.f().showBlock(1, 11, 13);
    QTest::qWait(0);
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.model()->rowCount(), 3);
    // Below the last row the view shows nothing but its background.
    const QRect last = g.visualRect(g.indexOf(1, 3));
    const QImage img = g.viewport()->grab().toImage();
    for (int y = last.bottom() + 2; y < img.height(); y += 7) {
      for (int x = 0; x < last.right(); x += 11) {
        QVERIFY(img.pixelColor(x, y) == img.pixelColor(0, img.height() - 1));
      }
    }
    fx.f().grab().save(QStringLiteral("/tmp/tform4_detail.png"));
  }

  // A generated sample: the markers the natal-house links write are those the window underlines.
  void realSample() {
    duz::test::TempDict dict;
    auto store = std::make_unique<duz::Store>(200'000, 20'000);
    duz::FixedClock clock(d(2026, 12, 30) + 0.4, 20261230);
    QVERIFY(duz::start_up(*store, dict.write(), clock).ok);
    duz::RunHost host;
    duz::BoxTexts boxes = duz::initial_box_texts(store->dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(duz::Box::StartYear)] = "1750";
    duz::create_sample(*store, host, boxes, clock);
    QVERIFY(store->HouseCount > 10);

    // The house with the most persons that has an incoming bride matched to her natal house.
    const std::string bride = duz::sj("で嫁に来た");
    int32_t best = 0, bestSize = 0;
    for (int32_t h = 1; h <= store->HouseCount; ++h) {
      const auto& hs = store->Houses[h];
      int32_t size = 0;
      bool marked = false;
      for (std::size_t b = 0; b < hs.block_ends.size(); ++b) {
        for (int32_t k = hs.block_starts[b]; k <= hs.block_ends[b]; ++k) {
          ++size;
          marked = marked || store->Persons[k].remark.view().find(bride) != std::string_view::npos;
        }
      }
      if (marked && size > bestSize) best = h, bestSize = size;
    }
    QVERIFY(best > 0);

    TForm4 f(*store, clock);
    f.setSelectedHouse([best] { return best; });
    StringGrid& g = *f.StringGrid1;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.AllClick();
    g.scrollToBottom();
    QTest::qWait(0);
    f.grab().save(QStringLiteral("/tmp/tform4_sample_now.png"));
    f.Button1Click();  // the future shown, as a temple would look back on a finished record
    int marked = 0;
    for (int r = 1; r < g.rowCount(); ++r) {
      if (!g.cell(4, r).contains(QStringLiteral("で嫁に来た"))) continue;
      ++marked;
      g.scrollTo(g.indexOf(4, r));
      QTest::qWait(0);
      QCOMPARE(pixel(g, 4, r, 150, g.rowHeight(r) - 2), QColor(128, 0, 128));
      break;
    }
    QVERIFY(marked > 0);
    f.grab().save(QStringLiteral("/tmp/tform4_sample.png"));
  }
};

QTEST_MAIN(TestTForm4)
#include "tst_house_record_window.moc"
