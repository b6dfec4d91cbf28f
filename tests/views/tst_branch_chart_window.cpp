// The branch-house chart window: the runs of a line's houses (rows, columns, order), the members
// it shows, replacing one chart by the next, the chart command's walk from a selected house, zoom
// and scroll modes under the wheel, and the vertical writing of its cells. A generated sample is
// checked against the plain scans over every house and every person that the indexes replace.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/grid/fonts.h"
#include "views/grid/vertical_text.h"

using namespace duz::views;
using duz::TDateTime;

namespace {

const TDateTime kToday = duz::encode_date(2026, 12, 30);
// The clock at fill time: a quarter past six in the morning of Today.
const TDateTime kNow = kToday + 0.26;
const TDateTime kPast = duz::encode_date(1900, 1, 1);

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

using Column = std::pair<int, QString>;  // (row, text) of one chart column

// The chart as the grid holds it: for every column the one row that holds a text.
std::vector<Column> chartColumns(const Tform_bunnke& f) {
  std::vector<Column> cols;
  const StringGrid& g = *f.StringGrid1;
  for (int c = 0; c < g.colCount(); ++c) {
    Column col{-1, QString()};
    for (int r = 0; r < g.rowCount(); ++r) {
      if (g.cell(c, r).isEmpty()) continue;
      if (col.first >= 0) qWarning("column %d has texts in rows %d and %d", c, col.first, r);
      col = {r, g.cell(c, r)};
    }
    cols.push_back(col);
  }
  return cols;
}

// A hand-made store and a chart window over it.
struct Chart {
  std::unique_ptr<duz::Store> store = std::make_unique<duz::Store>(200, 20);
  duz::FixedClock clock{kNow, 1};
  std::unique_ptr<Tform_bunnke> form;

  Chart() {
    store->Today = kToday;
    form = std::make_unique<Tform_bunnke>(*store, clock);
  }

  int32_t house(const char* surname, int32_t main_house = 0) {
    const int32_t h = ++store->HouseCount;
    auto& r = store->Houses[static_cast<std::size_t>(h)];
    r.surname = duz::sj(surname);
    r.main_house = main_house;
    return h;
  }

  struct Person {
    const char* name;
    const char* remark = "";
    TDateTime birth = kPast;
    TDateTime death = kPast + 20000;
    TDateTime married = 0;
    const char* relation = "";
  };

  int32_t person(int32_t house, const Person& p) {
    const int32_t i = store->PersonCount++;
    auto& r = store->Persons[i];
    r.house = house;
    r.home_house = house;
    r.name = duz::sj(p.name);
    r.remark = duz::sj(p.remark);
    r.relation = duz::sj(p.relation);
    r.birth = p.birth;
    r.death = p.death;
    r.married = p.married;
    return i;
  }

  // The person who opens the house's first generation block.
  int32_t founder(int32_t house, const char* name, const char* relation, const char* remark) {
    const int32_t i = person(house, {name, remark, kPast, kPast + 20000, kPast + 9000, relation});
    store->Houses[static_cast<std::size_t>(house)].block_starts.push_back(i);
    return i;
  }
};

void wheel(StringGrid& g, int dy) {
  const QPointF at = g.viewport()->rect().center();
  QWheelEvent e(at, g.viewport()->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(g.viewport(), &e);
}

// The box of pixels that differ from the background colour.
QRect inkBox(const QImage& img, QRgb background) {
  QRect box;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The box of ink inside rect.
QRect inkIn(const QImage& img, const QRect& rect, QRgb background) {
  QRect box;
  for (int y = std::max(0, rect.top()); y <= std::min(img.height() - 1, rect.bottom()); ++y) {
    for (int x = std::max(0, rect.left()); x <= std::min(img.width() - 1, rect.right()); ++x) {
      if (img.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// ---- the chart written the plain way: scans over every house and every person ------------------

struct Scanned {
  std::vector<Column> columns;
  int rows = 0;
  std::map<int32_t, int32_t> depths;  // branch_depth the walk gives each house below the root
};

Scanned scannedChart(duz::Store& s, int32_t selected, TDateTime now) {
  auto& H = s.Houses;
  int32_t root = selected;
  while (H[static_cast<std::size_t>(root)].main_house > 0) root = H[static_cast<std::size_t>(root)].main_house;
  Scanned out;
  std::map<int32_t, int32_t> depth;
  depth[root] = H[static_cast<std::size_t>(root)].branch_depth;
  std::function<void(int32_t)> walk = [&](int32_t p) {
    for (int32_t i = 1; i <= s.HouseCount; ++i) {
      if (H[static_cast<std::size_t>(i)].main_house != p) continue;
      out.depths[i] = depth[i] = depth[p] + 1;
      walk(i);
    }
  };
  walk(root);

  const std::set<std::string> left = {"跡取り", "分家", "他家へ嫁ぐ", "奉公に出る", "独立", "離別", "他家へ養子"};
  auto shown = [&](int32_t p, int32_t a) {
    const duz::TDateRec2& r = s.Persons[p];
    return r.house == a && !left.count(duz::utf8(r.remark.view())) && duz::utf8(r.name.view()) != "々" &&
           r.birth <= now && r.death <= now && r.married <= now;
  };
  auto runOf = [&](int32_t a, int row, int32_t from) {
    s.get_st_ed(a);
    const duz::TDateRec2& first = s.Persons[s.BlockTable[1].first];
    out.columns.push_back({row, QString::fromStdString(duz::utf8(first.relation.str() + " " + first.remark.str()))});
    out.columns.push_back({row, QString::fromStdString(duz::utf8(H[static_cast<std::size_t>(a)].surname.str() + first.name.str()))});
    for (int32_t p = from; p < s.PersonCount; ++p) {
      if (shown(p, a)) out.columns.push_back({row, QString::fromStdString(duz::utf8(s.Persons[p].name.view()))});
    }
  };
  const int32_t base = depth[root];
  int32_t deepest = 0;
  runOf(root, 0, 1);
  std::function<void(int32_t)> runs = [&](int32_t p) {
    for (int32_t a = 1; a <= s.HouseCount; ++a) {
      if (H[static_cast<std::size_t>(a)].main_house != p) continue;
      runOf(a, depth[a] - base, a);
      deepest = std::max(deepest, depth[a]);
      runs(a);
    }
  };
  runs(root);
  out.rows = std::max(1, deepest + 1 - base);
  return out;
}

}  // namespace

class TestBunnke : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void windowStartsAsDesigned() {
    Chart c;
    Tform_bunnke& f = *c.form;
    QVERIFY(!f.isVisible());
    QCOMPARE(f.windowTitle(), q("form_bunnke"));
    QCOMPARE(f.size(), QSize(1136, 692));
    QCOMPARE(f.Button1->text(), q("スクロール"));
    QCOMPARE(f.Button2->text(), q("拡大/縮小"));
    QCOMPARE(f.Button1->geometry(), QRect(120, 16, 89, 25));
    QCOMPARE(f.Button2->geometry(), QRect(280, 16, 89, 25));
    QCOMPARE(f.StringGrid1->geometry(), QRect(8, 56, 1120, 628));
    QCOMPARE(f.StringGrid1->fixedCols(), 0);
    QCOMPARE(f.StringGrid1->fixedRows(), 0);
    QCOMPARE(f.StringGrid1->gridLineWidth(), 0);
    QCOMPARE(f.StringGrid1->colCount(), 100);
    QCOMPARE(f.StringGrid1->rowCount(), 100);
    // The initial zoom.
    QCOMPARE(f.StringGrid1->defaultColWidth(), 20);
    QCOMPARE(f.fontHeight(), 18);
    QCOMPARE(f.StringGrid1->font().pixelSize(), 18);
    QCOMPARE(f.StringGrid1->defaultRowHeight(), 108);
    QCOMPARE(int(f.ScrollMode), 0);
    QVERIFY(f.StringGrid1->font().families().contains(q("IPAMincho")));
    // Anchored to all four sides.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.resize(1336, 792);
    QTRY_COMPARE(f.size(), QSize(1336, 792));
    QCOMPARE(f.StringGrid1->geometry(), QRect(8, 56, 1320, 728));
  }

  // Who is written under the top house: only the deceased who stayed, at the clock's moment.
  void houseWithoutBranchHousesShowsItsDeceasedMembers() {
    Chart c;
    // The program started three days ago: the rule goes by the clock, not by the start's Today.
    c.store->Today = kToday - 3;
    const int32_t h = c.house("山田");
    const int32_t other = c.house("川口");
    c.founder(h, "太郎", "初代", "先祖");
    struct Case {
      const char* name;
      const char* remark;
      TDateTime birth, death, married;
      bool shown;
    };
    const Case cases[] = {
        {"花子", "他家から", kPast, kPast + 18000, kPast + 7000, true},
        {"一郎", "", kPast + 4000, kPast + 4100, 0, true},
        {"次郎", "跡取り", kPast, kPast + 18000, 0, false},
        {"三郎", "分家", kPast, kPast + 18000, 0, false},
        {"梅", "他家へ嫁ぐ", kPast, kPast + 18000, 0, false},
        {"四郎", "奉公に出る", kPast, kPast + 18000, 0, false},
        {"五郎", "独立", kPast, kPast + 18000, 0, false},
        {"竹", "離別", kPast, kPast + 18000, 0, false},
        {"六郎", "他家へ養子", kPast, kPast + 18000, 0, false},
        {"々", "", kPast, kPast + 18000, 0, false},
        {"七郎", "行方知らず", kPast, kPast + 18000, 0, true},
        {"松", "", kPast, kToday, 0, true},                  // died today: shown from midnight on
        {"八郎", "", kPast, kToday + 1, 0, false},           // dies tomorrow: still alive
        {"菊", "", kToday + 1, kToday + 30000, 0, false},     // born in the future
        {"九郎", "", kPast, kToday - 5, kToday + 1, false},   // marriage date in the future
        {"桜", "", kPast, kToday - 5, kToday, true},          // married today
    };
    QStringList expected = {q("初代 先祖"), q("山田太郎"), q("太郎")};
    for (const Case& k : cases) {
      c.person(h, {k.name, k.remark, k.birth, k.death, k.married});
      c.person(other, {"他人", "", kPast, kPast + 1000});  // another house's person in between
      if (k.shown) expected << q(k.name);
    }
    c.form->bunnke_hyouji(h);
    QVERIFY(c.form->isVisible());
    QCOMPARE(c.form->StringGrid1->rowCount(), 1);
    QCOMPARE(c.form->StringGrid1->colCount(), int(expected.size()));
    QCOMPARE(c.form->ChartCol, int(expected.size()) - 1);
    QStringList got;
    for (const Column& col : chartColumns(*c.form)) {
      QCOMPARE(col.first, 0);
      got << col.second;
    }
    QCOMPARE(got, expected);
  }

  // A line with branch houses two deep, opened from a house deep in it.
  void lineWithBranchHousesTwoDeep() {
    Chart c;
    const int32_t root = c.house("山田");     // 1
    const int32_t a = c.house("山田", root);  // 2
    const int32_t b = c.house("山田", root);  // 3
    const int32_t other = c.house("川口");    // 4: another line
    const int32_t aa = c.house("山田", a);    // 5
    const int32_t ab = c.house("山田", a);    // 6
    const int32_t ba = c.house("山田", b);    // 7
    c.store->Houses[static_cast<std::size_t>(other)].branch_depth = 9;
    // Members of a branch house are looked for from the house's own index on: person 1, under
    // house 5, is left out.
    c.person(aa, {"早世"});
    c.founder(root, "太郎", "初代", "先祖");
    c.person(root, {"花子", "他家から"});
    c.founder(a, "一郎", "太郎の長男", "分家");
    c.founder(b, "二郎", "太郎の次男", "独立");
    c.founder(other, "権兵衛", "初代", "先祖");
    c.founder(aa, "小一", "一郎の長男", "分家");
    c.person(aa, {"小梅", "他家から"});
    c.founder(ab, "小二", "一郎の次男", "分家");
    c.founder(ba, "孫", "二郎の長男", "分家");
    c.person(b, {"二郎の妻", "他家から"});

    QCOMPARE(show_line_chart(*c.store, *c.form, aa), root);
    for (auto [h, d] : {std::pair{root, 0}, {a, 1}, {b, 1}, {aa, 2}, {ab, 2}, {ba, 2}, {other, 9}}) {
      QCOMPARE(c.store->Houses[static_cast<std::size_t>(h)].branch_depth, d);
    }
    const std::vector<Column> expected = {
        {0, q("初代 先祖")},       {0, q("山田太郎")},   {0, q("太郎")},     {0, q("花子")},
        {1, q("太郎の長男 分家")}, {1, q("山田一郎")},   // house 2: its founder is marked 分家
        {2, q("一郎の長男 分家")}, {2, q("山田小一")},   {2, q("小梅")},     // house 5
        {2, q("一郎の次男 分家")}, {2, q("山田小二")},   // house 6
        {1, q("太郎の次男 独立")}, {1, q("山田二郎")},   {1, q("二郎の妻")},  // house 3
        {2, q("二郎の長男 分家")}, {2, q("山田孫")},     // house 7
    };
    QCOMPARE(chartColumns(*c.form), expected);
    QCOMPARE(c.form->StringGrid1->rowCount(), 3);
    QCOMPARE(c.form->RowBase, 0);
    QCOMPARE(c.form->MaxDepth, 2);

    // A second display, of the other line: it starts again at column 0 and keeps nothing of the
    // first.
    QCOMPARE(show_line_chart(*c.store, *c.form, other), other);
    QCOMPARE(chartColumns(*c.form), (std::vector<Column>{{0, q("初代 先祖")}, {0, q("川口権兵衛")}, {0, q("権兵衛")}}));
    QCOMPARE(c.form->StringGrid1->rowCount(), 1);
    for (int col = 0; col < int(expected.size()); ++col) {
      for (int r = 0; r < 3; ++r) QVERIFY((col < 3 && r == 0) || c.form->StringGrid1->cell(col, r).isEmpty());
    }
    // An index that names no house does nothing.
    QCOMPARE(show_line_chart(*c.store, *c.form, 0), 0);
    QCOMPARE(show_line_chart(*c.store, *c.form, c.store->HouseCount + 1), 0);
    QCOMPARE(c.form->StringGrid1->colCount(), 3);
  }

  // The chart of a top house that stands below the founding house: its rows count from its own
  // depth, and a house without a generation block still gets its two cells.
  void rowsCountFromTheTopHouse() {
    Chart c;
    const int32_t root = c.house("山田");
    const int32_t a = c.house("山田", root);
    const int32_t aa = c.house("山田", a);
    c.founder(root, "太郎", "初代", "先祖");
    c.founder(a, "一郎", "太郎の長男", "分家");
    c.person(a, {"一郎の妻", "他家から"});
    c.store->Houses[static_cast<std::size_t>(a)].branch_depth = 4;
    c.store->Houses[static_cast<std::size_t>(aa)].branch_depth = 5;
    c.form->bunnke_hyouji(a);
    QCOMPARE(chartColumns(*c.form),
             (std::vector<Column>{{0, q("太郎の長男 分家")}, {0, q("山田一郎")}, {0, q("一郎の妻")}, {1, q(" ")}, {1, q("山田")}}));
    QCOMPARE(c.form->StringGrid1->rowCount(), 2);
  }

  // The indexed chart against the plain scans, on a generated sample: every line, opened from its
  // deepest house.
  void generatedLinesMatchThePlainScans() {
    auto s = std::make_unique<duz::Store>(400'000, 4'000);
    duz::FixedClock startClock(kToday, 29);
    const duz::LoadResult loaded = duz::start_up(*s, DUZ_DICT_DIR, startClock);
    QVERIFY2(loaded.ok, loaded.message.c_str());
    duz::BoxTexts boxes = duz::initial_box_texts(s->dict.SurnameAvailable);
    boxes[static_cast<std::size_t>(duz::Box::FounderHouseCount)] = "6";
    boxes[static_cast<std::size_t>(duz::Box::StartYear)] = "1700";
    duz::FixedClock clock(kNow, 29);
    duz::RunHost host;
    duz::make_sample(*s, host, boxes, clock);
    QVERIFY(s->HouseCount > 40);
    Tform_bunnke f(*s, clock);
    int branched = 0;
    for (int32_t root = 1; root <= s->HouseCount && s->Houses[static_cast<std::size_t>(root)].main_house == 0; ++root) {
      int32_t deepest = root;
      for (int32_t h = 1; h <= s->HouseCount; ++h) {
        int32_t top = h, d = 0;
        while (s->Houses[static_cast<std::size_t>(top)].main_house > 0) top = s->Houses[static_cast<std::size_t>(top)].main_house, ++d;
        if (top == root && d > 0) deepest = h;
      }
      const Scanned want = scannedChart(*s, deepest, kNow);
      branched += want.rows > 1;
      QCOMPARE(show_line_chart(*s, f, deepest), root);
      for (const auto& [h, d] : want.depths) QCOMPARE(s->Houses[static_cast<std::size_t>(h)].branch_depth, d);
      QCOMPARE(chartColumns(f), want.columns);
      QCOMPARE(f.StringGrid1->rowCount(), want.rows);
    }
    QVERIFY2(branched >= 2, "the sample should have lines with branch houses");

    // A look at the window: the largest line, zoomed in a little.
    if (const QByteArray dir = qgetenv("DUZ_SCREENSHOTS"); !dir.isEmpty()) {
      int32_t largest = 1;
      std::map<int32_t, int> size;
      for (int32_t h = 1; h <= s->HouseCount; ++h) {
        int32_t top = h;
        while (s->Houses[static_cast<std::size_t>(top)].main_house > 0) top = s->Houses[static_cast<std::size_t>(top)].main_house;
        if (++size[top] > size[largest]) largest = top;
      }
      show_line_chart(*s, f, largest);
      QVERIFY(QTest::qWaitForWindowExposed(&f));
      f.grab().save(QString::fromUtf8(dir) + q("/bunnke.png"));
      for (int i = 0; i < 8; ++i) wheel(*f.StringGrid1, 120);
      f.grab().save(QString::fromUtf8(dir) + q("/bunnke_zoomed.png"));
      f.Button1Click();
      for (int i = 0; i < 3; ++i) wheel(*f.StringGrid1, -120);
      f.grab().save(QString::fromUtf8(dir) + q("/bunnke_scrolled.png"));
    }
  }

  void zoomModeZoomsAndScrollModeMovesTheCell() {
    Chart c;
    const int32_t root = c.house("山田");
    const int32_t a = c.house("山田", root);
    const int32_t aa = c.house("山田", a);
    c.founder(root, "太郎", "初代", "先祖");
    c.founder(a, "一郎", "太郎の長男", "分家");
    c.founder(aa, "小一", "一郎の長男", "分家");
    Tform_bunnke& f = *c.form;
    show_line_chart(*c.store, f, root);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    StringGrid& g = *f.StringGrid1;
    QCOMPARE(g.rowCount(), 3);
    QCOMPARE(std::pair(g.col(), g.row()), std::pair(0, 0));

    // Zoom mode: each step away from the user widens the columns by a pixel, towards the user
    // narrows them; the font follows the width and the rows the font. The current cell stays,
    // also under a click.
    wheel(g, 120);
    QCOMPARE(g.defaultColWidth(), 21);
    QCOMPARE(g.colWidth(2), 21);
    QCOMPARE(f.fontHeight(), 19);
    QCOMPARE(g.font().pixelSize(), 19);
    QCOMPARE(g.defaultRowHeight(), 114);
    wheel(g, -240);
    QCOMPARE(g.defaultColWidth(), 19);
    QCOMPARE(f.fontHeight(), 17);
    QCOMPARE(g.defaultRowHeight(), 102);
    QCOMPARE(std::pair(g.col(), g.row()), std::pair(0, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.indexOf(2, 1)).center());
    QCOMPARE(std::pair(g.col(), g.row()), std::pair(0, 0));

    // Bounded at both ends.
    for (int i = 0; i < 100; ++i) wheel(g, 120);
    QCOMPARE(g.defaultColWidth(), Tform_bunnke::kMaxColWidth);
    QCOMPARE(f.fontHeight(), Tform_bunnke::kMaxColWidth - 2);
    for (int i = 0; i < 100; ++i) wheel(g, -120);
    QCOMPARE(g.defaultColWidth(), Tform_bunnke::kMinColWidth);
    QCOMPARE(f.fontHeight(), Tform_bunnke::kMinColWidth - 2);
    QCOMPARE(g.defaultRowHeight(), (Tform_bunnke::kMinColWidth - 2) * 6);

    // Scroll mode: the wheel moves the current cell a row per step and leaves the zoom alone.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    QCOMPARE(int(f.ScrollMode), 1);
    QVERIFY(g.hasFocus());
    wheel(g, -120);
    QCOMPARE(std::pair(g.col(), g.row()), std::pair(0, 1));
    wheel(g, -120);
    QCOMPARE(g.row(), 2);
    wheel(g, 120);
    QCOMPARE(g.row(), 1);
    QCOMPARE(g.defaultColWidth(), Tform_bunnke::kMinColWidth);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.indexOf(1, 0)).center());
    QCOMPARE(std::pair(g.col(), g.row()), std::pair(1, 0));

    // Back to zoom mode.
    f.Button1->setFocus();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QCOMPARE(int(f.ScrollMode), 0);
    QVERIFY(g.hasFocus());
    wheel(g, -120);
    QCOMPARE(g.row(), 0);
    wheel(g, 120);
    QCOMPARE(g.defaultColWidth(), Tform_bunnke::kMinColWidth + 1);

    // The zoom is kept by the next display.
    show_line_chart(*c.store, f, root);
    QCOMPARE(g.defaultColWidth(), Tform_bunnke::kMinColWidth + 1);
  }

  // The reference point of a cell's line and the line drawn from it: upright characters one under
  // the other, in a column one character wide whose right edge is the reference point.
  void verticalLinesStandInTheirCells() {
    const QFont f = vertical_font(q("@ＤＦ太楷書体"), 18);
    const QFontMetrics fm(f);
    const QRect cell(40, 30, 20, 108);
    const QPoint ref = vertical_reference(fm, cell);
    QCOMPARE(ref, QPoint(40 + fm.horizontalAdvance(q("W")) + 10, 35));
    QCOMPARE(vertical_length(f, q("山田 太郎")), fm.height() * 4 + fm.height() / 2);

    auto draw = [&](const QString& text, int bottom) {
      QImage img(200, 300, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.setPen(Qt::black);
      draw_vertical_text(p, f, ref, bottom, text);
      p.end();
      return inkBox(img, qRgb(255, 255, 255));
    };
    const QRect one = draw(q("山"), 300);
    const QRect four = draw(q("山田太郎"), 300);
    // Four characters reach about four times as far down as one and stand no wider.
    QVERIFY2(one.width() <= fm.height() && one.height() <= fm.height(), "one character fills one cell");
    QVERIFY(four.width() <= fm.height() + 1);
    QVERIFY(four.top() >= ref.y() && four.bottom() <= ref.y() + 4 * fm.height());
    QVERIFY(four.height() > 3 * fm.height());
    QVERIFY(four.right() <= ref.x() && four.left() >= ref.x() - fm.height());
    // Centred in the cell, give or take the side bearings.
    QVERIFY(std::abs(four.center().x() - (cell.left() + cell.width() / 2)) <= 3);
    // A line too long for its cell gets smaller characters and ends above the cell's bottom.
    const int bottom = cell.top() + cell.height();
    const QRect longLine = draw(q("太郎の長男 分家"), bottom);
    QVERIFY(longLine.bottom() < bottom);
    QVERIFY(longLine.height() > cell.height() - 3 * fm.height());
    QVERIFY(longLine.width() < four.width());
    QCOMPARE(vertical_width(f, q("太郎の長男 分家"), bottom - ref.y()), fm.height());
    // The long vowel mark is turned to run down the line: taller than wide.
    const QRect bar = draw(q("ー"), 300);
    QVERIFY(bar.height() > bar.width());
  }

  // The form each character takes in a vertical line: its vertical presentation form, and how the
  // horizontal character is set when the face has no such form.
  void verticalFormsOfCharacters() {
    using P = VerticalForm::Placement;
    struct Case {
      char32_t c, form;
      P placement;
      double dx, dy;
    };
    const Case cases[] = {
        {U'_', U'︳', P::bar, 0, 0},          {U'＿', U'︳', P::bar, 0, 0},
        {U'ー', U'ー', P::turned, 0, 0},      {U'－', U'－', P::turned, 0, 0},
        {U'「', U'﹁', P::turned, 0, 0},      {U'」', U'﹂', P::turned, 0, 0},
        {U'（', U'︵', P::turned, 0, 0},      {U'）', U'︶', P::turned, 0, 0},
        {U'［', U'﹇', P::turned, 0, 0},      {U'］', U'﹈', P::turned, 0, 0},
        {U'、', U'︑', P::upper_right, 0.55, -0.55}, {U'。', U'︒', P::upper_right, 0.55, -0.55},
        {U'ゃ', U'ゃ', P::upper_right, 0.12, -0.3},   {U'ゅ', U'ゅ', P::upper_right, 0.12, -0.3},
        {U'ょ', U'ょ', P::upper_right, 0.12, -0.3},   {U'っ', U'っ', P::upper_right, 0.12, -0.3},
        {U'ッ', U'ッ', P::upper_right, 0.12, -0.3},   {U'ァ', U'ァ', P::upper_right, 0.12, -0.3},
    };
    for (const Case& c : cases) {
      const VerticalForm v = vertical_form(c.c);
      const QString what = QString::fromUcs4(&c.c, 1);
      QVERIFY2(v.form == c.form, qPrintable(what));
      QVERIFY2(v.placement == c.placement, qPrintable(what));
      QCOMPARE(v.dx, c.dx);
      QCOMPARE(v.dy, c.dy);
    }
    // Full-size kana, kanji, digits and the repeat mark stand upright where they are.
    for (const char32_t c : std::u32string(U"やゆよつ郎次男々1")) {
      const VerticalForm v = vertical_form(c);
      QVERIFY(v.form == c && v.placement == VerticalForm::Placement::upright && v.dx == 0 && v.dy == 0);
    }
  }

  // What is drawn for each character, cell by cell down the line: the low line as a bar down the
  // middle (not a stroke across that reads as 一), the long vowel mark and the brackets turned
  // along the line, small kana and the stops in the upper right.
  void charactersStandWhereVerticalWritingPutsThem() {
    const QFont f = vertical_font(q("@ＤＦ太楷書体"), 18);
    const QFontMetrics fm(f);
    const int h = fm.height();
    const QString text = q("常次郎_の次男_「ちょっと」ー（甲）［二］よ、。");
    const std::u32string chars = text.toStdU32String();
    QImage img(80, 40 + h * static_cast<int>(chars.size()), QImage::Format_RGB32);
    img.fill(Qt::white);
    const QPoint ref(50, 10);
    {
      QPainter p(&img);
      p.setPen(Qt::black);
      draw_vertical_text(p, f, ref, img.height(), text);
    }
    // Four times the size, for looking at.
    QVERIFY(img.scaled(img.size() * 4).save(QStringLiteral("/tmp/duz_vertical_forms.png")));
    const double middle = ref.x() - h / 2.0;
    // Each character measured alone, in the first cell of a line of its own: neighbours that
    // reach a pixel into its cell are not counted with it.
    const QRect first(ref.x() - h, ref.y(), h, h);
    auto ink = [&](std::size_t k) {
      QImage one(80, 40 + 2 * h, QImage::Format_RGB32);
      one.fill(Qt::white);
      QPainter p(&one);
      p.setPen(Qt::black);
      draw_vertical_text(p, f, ref, one.height(), QString::fromUcs4(&chars[k], 1));
      p.end();
      return inkBox(one, qRgb(255, 255, 255));
    };
    auto cell = [&](std::size_t) { return first; };
    auto at = [&](char32_t c, std::size_t from = 0) { return chars.find(c, from); };

    // Every character inks its own cell, none is left out.
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const QRect b = ink(k);
      QVERIFY2(!b.isEmpty() && first.adjusted(-2, -2, 2, 2).contains(b), qPrintable(QString::number(k)));
    }
    // The low lines: a thin bar down the middle of the cell, most of the cell tall.
    for (const std::size_t k : {at(U'_'), at(U'_', at(U'_') + 1)}) {
      const QRect bar = ink(k);
      QVERIFY2(bar.height() > h / 2 && bar.width() <= 3, qPrintable(QStringLiteral("%1x%2").arg(bar.width()).arg(bar.height())));
      QVERIFY(std::abs(bar.center().x() - middle) <= 1.5);
    }
    // The long vowel mark runs down the line.
    QVERIFY(ink(at(U'ー')).height() > 2 * ink(at(U'ー')).width());
    // Brackets turned: the opening ones hang over the text below them (lower half of their
    // cells), the closing ones stand under the text above (upper half); round ones lie across.
    for (const char32_t open : {U'「', U'（', U'［'}) {
      const QRect b = ink(at(open));
      QVERIFY2(b.center().y() > cell(at(open)).center().y(), qPrintable(QString::fromUcs4(&open, 1)));
    }
    for (const char32_t close : {U'」', U'）', U'］'}) {
      const QRect b = ink(at(close));
      QVERIFY2(b.center().y() < cell(at(close)).center().y(), qPrintable(QString::fromUcs4(&close, 1)));
    }
    QVERIFY(ink(at(U'（')).width() > ink(at(U'（')).height());
    QVERIFY(ink(at(U'［')).width() > ink(at(U'［')).height());
    // Small kana: right of and above where their full-size kana stand, and smaller.
    const QRect yo = ink(at(U'よ'));
    const QRect small = ink(at(U'ょ'));
    QVERIFY(small.center().x() > yo.center().x());
    QVERIFY(small.center().y() < yo.center().y());
    QVERIFY(small.height() < yo.height());
    QVERIFY(ink(at(U'っ')).center().x() > middle);
    // The comma and the full stop: in the upper right quarter of their cells.
    for (const char32_t stop : {U'、', U'。'}) {
      const QRect b = ink(at(stop));
      const QRect c = cell(at(stop));
      QVERIFY2(b.center().x() > c.center().x() && b.center().y() < c.center().y(), qPrintable(QString::fromUcs4(&stop, 1)));
    }
  }

  // A line too long for its cell even in small characters keeps characters of a readable size and
  // goes on in a second line to its left, both standing where the one line would.
  void longLinesKeepReadableCharacters() {
    const QFont f = vertical_font(q("@ＤＦ太楷書体"), 18);
    QFont smallest = f;
    smallest.setPixelSize(kMinVerticalPixels);
    const int pitch = QFontMetrics(smallest).height();
    const QString label = q("常次郎_の次男_ 他家から");
    const QRect cell(0, 0, 20, 108);
    const QPoint ref = vertical_reference(QFontMetrics(f), cell);
    const int bottom = cell.bottom() + 1;
    QCOMPARE(vertical_width(f, label, bottom - ref.y()), 2 * pitch);
    // A font smaller than the smallest size already is not shrunk further.
    QFont tiny = f;
    tiny.setPixelSize(8);
    QCOMPARE(vertical_width(tiny, q("山田"), 100), QFontMetrics(tiny).height());
    QCOMPARE(vertical_width(tiny, label, 40), 3 * QFontMetrics(tiny).height());

    QImage img(60, 140, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.setPen(Qt::black);
      draw_vertical_text(p, f, ref + QPoint(10, 0), bottom, label);
    }
    const QRect all = inkBox(img, qRgb(255, 255, 255));
    QVERIFY(all.bottom() < bottom);
    // Two lines side by side, each character of the smallest size: the first one's 常 is as tall
    // as a character of 11 pixels draws it.
    QVERIFY2(all.width() > pitch + pitch / 2 && all.width() <= 2 * pitch, qPrintable(QString::number(all.width())));
    const int middle = ref.x() + 10 - QFontMetrics(f).height() / 2;
    const QRect first = inkIn(img, QRect(middle, 0, 30, pitch + ref.y()), qRgb(255, 255, 255));
    QVERIFY2(first.height() >= kMinVerticalPixels - 3, qPrintable(QString::number(first.height())));
    // Centred where the one line would stand.
    QVERIFY(std::abs(all.center().x() - middle) <= 2);
  }

  // The chart reads a text for its width only when a text of its length may need more than one
  // line: below that bound every text is one cell wide, with or without spaces, and the texts
  // at the bound that do need more lines are still measured.
  void textsBelowTheBreakingLengthAreOneCellWide() {
    for (const int pixels : {8, 12, 18, 30}) {
      for (const int room : {40, 103, 300}) {
        const QFont f = vertical_font(q("@ＤＦ太楷書体"), pixels);
        const int single = QFontMetrics(f).height();
        const VerticalWidths widths(f, room);
        bool someBroken = false;
        for (int n = 1; n <= 80; ++n) {
          const QString plain(n, QChar(u'山'));
          QString spaced = plain;
          for (int k = 1; k < n; k += 2) spaced[k] = QLatin1Char(' ');
          const int width = vertical_width(f, plain, room);
          if (widths.singleColumn(static_cast<std::size_t>(n))) {
            QVERIFY2(width == single && vertical_width(f, spaced, room) == single,
                     qPrintable(QStringLiteral("%1 px, room %2, %3 characters").arg(pixels).arg(room).arg(n)));
          }
          someBroken = someBroken || width > single;
        }
        QVERIFY(someBroken);
      }
    }
  }

  // The chart widens the column of a label that needs two lines; the others keep the zoom's width.
  void labelColumnsWidenForLongLines() {
    Chart c;
    const int32_t root = c.house("山田");
    const int32_t a = c.house("山田", root);
    c.founder(root, "太郎", "初代", "先祖");
    c.founder(a, "常次郎", "常次郎_の次男_", "他家から");
    Tform_bunnke& f = *c.form;
    show_line_chart(*c.store, f, root);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    StringGrid& g = *f.StringGrid1;
    const auto cols = chartColumns(f);
    int wide = -1;
    for (int k = 0; k < static_cast<int>(cols.size()); ++k) {
      if (cols[static_cast<std::size_t>(k)].second.startsWith(q("常次郎_"))) wide = k;
    }
    QVERIFY(wide > 0);
    auto check = [&] {
      const int room = g.defaultRowHeight() - 5;
      const int lines = vertical_width(g.font(), g.cell(wide, cols[static_cast<std::size_t>(wide)].first), room);
      QVERIFY(lines > QFontMetrics(g.font()).height());
      QCOMPARE(g.colWidth(wide), g.defaultColWidth() + lines - QFontMetrics(g.font()).height());
      for (int k = 0; k < g.colCount(); ++k) {
        if (k != wide) QCOMPARE(g.colWidth(k), g.defaultColWidth());
      }
    };
    check();
    // The zoom keeps the rule, and the font follows the default width, not the widened column.
    wheel(g, 120);
    QCOMPARE(f.fontHeight(), g.defaultColWidth() - 2);
    check();
    f.grab().save(QStringLiteral("/tmp/duz_bunke_long_label.png"));
  }
};

QTEST_MAIN(TestBunnke)
#include "tst_branch_chart_window.moc"
