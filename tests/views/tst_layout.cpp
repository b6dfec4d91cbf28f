// The main window's layout measured in its own font: the house list's columns hold the widest texts
// a run can write, no two controls overlap at the window's smallest size, the counters keep the
// captions after them in place, and the surviving-house list's rows are a line high.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <memory>

#include "main_ui.h"
#include "program_fixture.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "views/grid/text_fit.h"
#include "views/main/main_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

// The house list's designed widths (0: the grid's default).
constexpr int kDesigned[15] = {48, 100, 0, 100, 200, 80, 35, 0, 120, 48, 30, 30, 30, 40, 40};

QString q(std::string_view sjis) { return QString::fromStdString(duz::utf8(sjis)); }

// A started program on a store of the given capacities.
struct Program : duz::test::TestProgram {
  Program(int32_t persons, int32_t houses)
      : TestProgram(persons, houses, duz::encode_date(2026, 12, 30) + 0.5, 4711) {}
};

// The widest of n entries of a dictionary table in fm.
template <class Table>
QString widest(const QFontMetrics& fm, const Table& table, int32_t n) {
  QString best;
  for (int32_t i = 0; i < n; ++i) {
    const QString t = q(table[static_cast<std::size_t>(i)].view());
    if (fm.horizontalAdvance(t) > fm.horizontalAdvance(best)) best = t;
  }
  return best;
}

// Whether text fits a cell of the given column, beside the grid's margins.
bool fits(const StringGrid& g, int col, const QString& text) {
  return g.fontMetrics().horizontalAdvance(text) + kCellTextMargin <= g.colWidth(col);
}

// The main window's controls: the children of its panels, the caption between them and the status
// bars, in the client area's coordinates.
std::vector<std::pair<QString, QRect>> controls(TForm1& f) {
  const duz::test::MainUi u(f);
  QWidget* client = f.centralWidget();
  std::vector<std::pair<QString, QRect>> out;
  for (QWidget* panel : {u.TopPanel, u.ListPanel, u.MemberPanel, u.BottomPanel}) {
    for (QWidget* c : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (c->isVisible()) out.emplace_back(c->objectName() + u'/' + c->metaObject()->className(), QRect(c->mapTo(client, QPoint(0, 0)), c->size()));
    }
  }
  for (QWidget* c : std::initializer_list<QWidget*>{u.Label5, u.StatusBar1, u.StatusBar2}) {
    out.emplace_back(c->objectName(), QRect(c->mapTo(client, QPoint(0, 0)), c->size()));
  }
  return out;
}

}  // namespace

class TestLayout : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each measured column of the house list holds the widest text a run can write in it, and no
  // column is narrower than designed.
  void houseListColumnsHoldTheirWidestTexts() {
    Program p(5000, 300);
    const StringGrid& g = *ui(p.f()).StringGrid2;
    const duz::Dictionaries& d = p.sample().dict;
    const QFontMetrics fm = g.fontMetrics();
    for (int c = 0; c < 15; ++c) QVERIFY2(g.colWidth(c) >= (kDesigned[c] > 0 ? kDesigned[c] : g.defaultColWidth()), qPrintable(QString::number(c)));

    QString given;
    const std::array tables{&d.MaleNamesYoung,   &d.MaleNamesMiddle,   &d.MaleNamesOld,
                            &d.FemaleNamesYoung, &d.FemaleNamesMiddle, &d.FemaleNamesOld};
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const QString name = widest(fm, *tables[t], d.DictCount[static_cast<std::size_t>(duz::dict_file::kMaleYoung) + t]);
      if (fm.horizontalAdvance(name) > fm.horizontalAdvance(given)) given = name;
    }
    const QString surname = widest(fm, d.Surnames, d.DictCount[duz::dict_file::kSurnames]);
    QVERIFY(!surname.isEmpty() && !given.isEmpty());

    struct Case {
      int col;
      QString text;
    };
    std::vector<Case> cases = {
        {1, QStringLiteral("[%1　%2] 家").arg(surname, given)},
        {1, QStringLiteral("[奥村　善左衛門] 家")},
        {0, QStringLiteral("510958")},
        {9, QStringLiteral("510958")},
    };
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
      const QString n(QChar{digit});
      cases.push_back({5, n.repeated(3) + u'-' + n.repeated(3) + u'-' + n.repeated(4)});  // phone
      cases.push_back({6, n + u'-' + n.repeated(6)});                                     // category
    }
    for (const Case& c : cases) {
      QVERIFY2(fits(g, c.col, c.text), qPrintable(QStringLiteral("%1: %2 in %3").arg(c.col).arg(c.text).arg(g.colWidth(c.col))));
    }
  }

  // At the window's smallest size no two controls overlap and every one lies inside the window.
  void smallestSizeKeepsControlsApart() {
    Program p(5000, 300);
    TForm1& f = p.f();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.minimumWidth() >= 300 && f.minimumHeight() >= 300);
    f.resize(1, 1);
    QTRY_COMPARE(f.size(), f.minimumSize());
    f.centralWidget()->layout()->activate();
    const QRect client = f.centralWidget()->rect();
    const auto parts = controls(f);
    QVERIFY(parts.size() > 20);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      QVERIFY2(client.contains(parts[i].second), qPrintable(parts[i].first));
      for (std::size_t j = i + 1; j < parts.size(); ++j) {
        QVERIFY2(!parts[i].second.intersects(parts[j].second), qPrintable(parts[i].first + QStringLiteral(" / ") + parts[j].first));
      }
    }
  }

  // After a run: the captions after the counters stand where they stood, every listed house's
  // texts fit their columns, the surviving-house list's rows are a line of its font high.
  void afterARun() {
    Program p(200'000, 10'000);
    TForm1& f = p.f();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    ui(f).Edit1->setText(QStringLiteral("40"));
    ui(f).Edit2->setText(QStringLiteral("1700"));
    QLabel* caption = f.findChild<QLabel*>(QStringLiteral("Label10"));
    const int before = caption->x();
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    QVERIFY(p.sample().HouseCount > 0);
    QVERIFY(ui(f).Label7->text() != QStringLiteral("0,000,000"));
    f.centralWidget()->layout()->activate();
    QCOMPARE(caption->x(), before);

    const StringGrid& list = *ui(f).StringGrid2;
    QVERIFY(list.rowCount() > 100);
    for (int r = 1; r < list.rowCount(); ++r) {
      for (int c : {0, 1, 5, 6, 9}) QVERIFY2(fits(list, c, list.cell(c, r)), qPrintable(list.cell(c, r)));
    }

    QComboBox& combo = *ui(f).ComboBox1;
    QVERIFY(combo.count() > 0);
    combo.showPopup();
    QAbstractItemView* rows = combo.view();
    QTRY_VERIFY(rows->isVisible());
    const int height = rows->visualRect(rows->model()->index(0, 0)).height();
    combo.hidePopup();
    // A line of the font and a pixel above and below it, so the highlight clears the glyphs.
    QVERIFY2(height >= QFontMetrics(rows->font()).lineSpacing() + 2, qPrintable(QString::number(height)));

    f.grab().save(QStringLiteral("/tmp/duz_main_after_run.png"));
  }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
