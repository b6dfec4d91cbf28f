// Browsing a sample made by clicking "ｻﾝﾌﾟﾙ作成": the house list with its cuts, the member grid of a
// house (generation labels, remarriage blocks, the closing line), the branch listing of one line,
// the keys, the "存続家" list, "全表示", "詳細", the person detail sent to the record window and the
// busy window while a run names the dead and links the natal houses.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "dict_fixture.h"
#include "generation/extinction.h"
#include "main_ui.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/house_record/house_record_window.h"
#include "views/main/house_browser.h"
#include "views/main/house_list.h"
#include "views/main/main_window.h"
#include "views/main/member_grid.h"
#include "views/main/sample_state.h"
#include "views/main/settings_dialog.h"
#include "views/register/death_register_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

constexpr uint64_t kSeed = 4711;
const duz::TDateTime kNow = duz::encode_date(2024, 5, 1) + 13.0 / 24;

QString q(const std::string& sjis) { return QString::fromStdString(duz::utf8(sjis)); }

// Small dictionaries: a surname of 13 bytes (its field keeps 10, ending in half a character) and a
// male given name of 12 bytes (the dictionary keeps 8) for every age.
struct SmallDict {
  duz::test::TempDict dict;
  SmallDict() {
    dict.lines(1) = {"aあいうえおか", "佐藤", "鈴木"};
    for (int d = 2; d <= 4; ++d) dict.lines(d) = {"右衛門左衛門", "一郎", "二郎", "三郎", "四郎"};
  }
};

// A program with a sample made by clicking the create-sample button: a few founding houses from
// 1700, remarriages made likely.
struct Browsed {
  SmallDict dict;
  std::unique_ptr<duz::Store> store = std::make_unique<duz::Store>(300'000, 5'000);
  duz::FixedClock clock{kNow, kSeed};
  AppWindows w;

  explicit Browsed(const char* founders = "4", const char* startYear = "1700") {
    StartOptions o;
    o.dictDir = QString::fromStdString(dict.dict.write().string());
    o.showError = [](const QString&, const QString& text) { QFAIL(qPrintable(text)); };
    w = create_windows(*store, clock, o);
    f().show();
    ui(f()).Edit1->setText(QString::fromUtf8(founders));
    ui(f()).Edit2->setText(QString::fromUtf8(startYear));
    w.form3->box(QStringLiteral("Edit9"))->setText(QStringLiteral("40"));
    QTest::mouseClick(ui(f()).Button6, Qt::LeftButton);
  }
  TForm1& f() { return *w.form1; }
  TForm4& record() { return *w.form4; }
  StringGrid& list() { return *ui(f()).StringGrid2; }
  StringGrid& members() { return *ui(f()).StringGrid1; }
  const duz::TDateRec& house(int32_t h) const { return store->Houses[static_cast<std::size_t>(h)]; }
  const duz::TDateRec2& person(int32_t i) const { return store->Persons[i]; }
  bool isRepeat(int32_t i) const { return person(i).name == duz::sj("々"); }
  int32_t houseInColumn0() { return list().cell(0, list().row()).toInt(); }

  // The first house with a block that opens with a repeat record after a block of its own.
  std::pair<int32_t, int> remarriage() {
    for (int32_t h = 1; h <= store->HouseCount; ++h) {
      const auto& starts = house(h).block_starts;
      for (std::size_t b = 1; b < starts.size(); ++b)
        if (isRepeat(starts[b]) || isRepeat(starts[b] + 1)) return {h, static_cast<int>(b) + 1};
    }
    return {0, 0};
  }
  // A branch house whose line holds at least `size` houses below its founding house.
  int32_t branchHouse() {
    for (int32_t h = 1; h <= store->HouseCount; ++h)
      if (house(h).main_house > 0 && house(house(h).main_house).main_house > 0) return h;
    return 0;
  }
};

// The branch listing as the recursive scan over every house lists it: each house followed at once
// by its own branch houses, siblings in index order.
void scanBranches(const duz::Store& s, int32_t p, std::vector<int32_t>& out) {
  for (int32_t i = 1; i <= s.HouseCount; ++i) {
    if (s.Houses[static_cast<std::size_t>(i)].main_house == p) {
      out.push_back(i);
      scanBranches(s, i, out);
    }
  }
}

void key(StringGrid& g, Qt::Key k) {
  g.setFocus();
  QTest::keyClick(&g, k);
}

}  // namespace

class TestBrowse : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void houseRowTextsAndTheirCuts_data() {
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QByteArray>("col1");
    QTest::addColumn<QByteArray>("col8");
    // Texts as the record fields keep them (cut to their capacities, possibly inside a character).
    QTest::newRow("short") << "佐藤" << "一郎" << "本家" << QByteArray("[佐藤　一郎] 家") << QByteArray("本家//名主");
    QTest::newRow("full fields") << "aあいうえおか" << "右衛門左衛門" << "" << QByteArray() << QByteArray("//名主");
    // A remark of 51 bytes keeps one "/" of the two, one of 52 none, before the occupation.
    QTest::newRow("long remark") << "" << "" << QString(51, 'x') << QByteArray("[　] 家")
                                 << (QByteArray(51, 'x') + "/名主");
    QTest::newRow("full remark") << "" << "" << QString(60, 'x') << QByteArray("[　] 家") << (QByteArray(52, 'x') + "名主");
  }
  void houseRowTextsAndTheirCuts() {
    QFETCH(QString, surname);
    QFETCH(QString, name);
    QFETCH(QString, remark);
    QFETCH(QByteArray, col1);
    QFETCH(QByteArray, col8);
    duz::Store s(100, 10);
    s.fill_word_tables();
    duz::TDateRec& h = s.Houses[3];
    h.surname = duz::sj(surname.toStdString());
    h.remark = duz::sj(remark.toStdString());
    h.occupation = 6;
    h.name_holder = 7;
    s.Persons[7].name = duz::sj(name.toStdString());
    if (col1.isEmpty()) {
      // The whole texts of two full fields: "[", 10 bytes, "　", 10 bytes, "] ", "家" make 27 bytes.
      std::string want = "[" + duz::sj("aあいうえおか").substr(0, 10) + duz::sj("　") +
                         duz::sj("右衛門左衛門").substr(0, 10) + "] " + duz::sj("家");
      QCOMPARE(want.size(), std::size_t{27});
      QCOMPARE(house_row_text(s, 3, 1, ""), want);
    } else {
      QCOMPARE(house_row_text(s, 3, 1, ""), duz::sj(col1.toStdString()));
    }
    QCOMPARE(house_row_text(s, 3, 8, ""), duz::sj(col8.toStdString()));
  }

  void aRunFillsTheHouseList() {
    Browsed b;
    const duz::Store& s = *b.store;
    StringGrid& list = b.list();
    QVERIFY(s.HouseCount > 20);
    QCOMPARE(list.rowCount(), s.HouseCount + 1);
    QCOMPARE(list.cell(1, 0), QStringLiteral(" 家 名"));
    QVERIFY(ui(b.f()).ProgressBar2->isHidden());
    ui(b.f()).jyuusyo1->setText(QStringLiteral("京都府"));
    // "全表示" takes the address box as it reads now, with the progress bar moved a few times.
    QSignalSpy progress(ui(b.f()).ProgressBar2, &QProgressBar::valueChanged);
    ui(b.f()).Button5->click();
    QVERIFY(progress.count() > 1 && progress.count() <= 102);
    QCOMPARE(progress.last().at(0).toInt(), s.HouseCount);
    QVERIFY(ui(b.f()).ProgressBar2->isHidden());
    for (int32_t h : {1, s.HouseCount / 2, s.HouseCount}) {
      const duz::TDateRec& house = b.house(h);
      QCOMPARE(list.cell(0, h), QString::number(h));
      QCOMPARE(list.cellData(3, h, kHouseRole).toInt(), h);
      QCOMPARE(list.cell(2, h), q(house.postal_code.str()));
      QCOMPARE(list.cell(3, h), QStringLiteral("京都府"));
      QCOMPARE(list.cell(7, h), q(s.DistrictNames[static_cast<std::size_t>(house.district)].str()));
      QCOMPARE(list.cell(9, h), QString::number(house.main_house));
      QCOMPARE(list.cell(14, h), QString::number(house.branch_count + house.intellect + house.wealth + house.strength));
    }
    // The 13-byte surname as its field cut it, in the label of every house: "[", surname, "　",
    // name, "] ", "家" make at most 27 bytes, so nothing more is cut.
    const std::string cutSurname = duz::sj("aあいうえおか").substr(0, 10);
    bool surnameSeen = false;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      const duz::TDateRec& house = b.house(h);
      const std::string name = b.person(house.name_holder).name.str();
      surnameSeen = surnameSeen || house.surname.str() == cutSurname;
      const std::string label = "[" + house.surname.str() + duz::sj("　") + name + "] " + duz::sj("家");
      QCOMPARE(list.cell(1, h), q(label));
    }
    QVERIFY(surnameSeen);
    // A given name that overflows its field: the dictionary keeps 8 bytes ("右衛門左"), a repeated
    // name gets "(同)" and the field keeps 10 bytes, half of "同" at the end. Its member cell holds
    // those bytes.
    const std::string stem = duz::sj("右衛門左");
    int32_t named = 0;
    for (int32_t i = 1; i < s.PersonCount && !named; ++i) {
      const std::string n = b.person(i).name.str();
      if (n.size() == 10 && n.rfind(stem + "(", 0) == 0 && b.person(i).sex == duz::Sex::male) named = i;
    }
    QVERIFY(named > 0);
    const std::string cutName = b.person(named).name.str();
    list.setRow(b.person(named).home_house);
    bool cellSeen = false;
    for (int r = 1; r < b.members().rowCount(); ++r)
      for (int c = 1; c < b.members().colCount(); ++c)
        cellSeen = cellSeen || b.members().cell(c, r).startsWith(q(cutName + "," + duz::sj("男")));
    QVERIFY(cellSeen);
    // A house not yet counted: "分家数" -1 and "総合力" one less than its scores.
    duz::TDateRec& house2 = b.store->Houses[2];
    house2.branch_count = -1;
    QCOMPARE(list.cell(13, 2), QStringLiteral("-1"));
    QCOMPARE(list.cell(14, 2), QString::number(house2.intellect + house2.wealth + house2.strength - 1));
  }

  void memberGridOfARemarriage() {
    Browsed b;
    const auto [h, block] = b.remarriage();
    QVERIFY2(h > 0, "no remarriage in the sample");
    b.list().setRow(h);
    const duz::TDateRec& house = b.house(h);
    StringGrid& g = b.members();
    QCOMPARE(b.houseInColumn0(), h);
    QCOMPARE(g.colCount(), b.store->settings.MaxChildren + 3);
    QCOMPARE(g.cell(1, 0), QStringLiteral("父親"));
    QCOMPARE(g.cell(3, 0), QStringLiteral("第1子"));
    QCOMPARE(g.rowCount(), static_cast<int>(house.block_starts.size()) + 3);
    QCOMPARE(g.row(), g.rowCount() - 1);
    QCOMPARE(ui(b.f()).Label5->text(), q(duz::sj("---------- ") + house.surname.str() + duz::sj("家の家系 ----------")));
    // Generation labels count the blocks that are no remarriage; children of a remarriage block
    // go on to the right of those of the block before it, the repeated spouse's cell is empty.
    int label = 0, childColumn = 3;
    for (int r = 1; r <= static_cast<int>(house.block_starts.size()); ++r) {
      const int32_t first = house.block_starts[static_cast<std::size_t>(r - 1)];
      const int32_t last = house.block_ends[static_cast<std::size_t>(r - 1)];
      const bool remarriage = b.isRepeat(first) || b.isRepeat(first + 1);
      if (!remarriage) {
        childColumn = 3;
        QCOMPARE(g.cell(0, r), QString::number(++label) + QStringLiteral("代目"));
      } else {
        QCOMPARE(g.cell(0, r), QString());
      }
      for (int32_t i = first; i <= last; ++i) {
        const int col = i < first + 2 ? i - first + 1 : childColumn++;
        const duz::TDateRec2& p = b.person(i);
        const QString want = b.isRepeat(i) ? QString()
                                           : q(p.name.str() + "," + std::string(duz::sex_text(p.sex)) + "," +
                                               p.relation.str() + "," + p.remark.str() + "," +
                                               duz::short_date(p.birth) + "," + std::to_string(p.death_age) + "," +
                                               duz::short_date(p.death) + "," + p.kaimyou.str());
        if (col < g.colCount()) QCOMPARE(g.cell(col, r), want);
      }
    }
    QVERIFY(g.cell(1, block).isEmpty() != g.cell(2, block).isEmpty());
    const int n = static_cast<int>(house.block_starts.size());
    QCOMPARE(g.cell(0, n + 2), QStringLiteral("END.."));
  }

  void closingLineAgreesWithTheSurvivingList() {
    Browsed b;
    const duz::Store& s = *b.store;
    QSet<QString> listed;
    QComboBox* combo = ui(b.f()).ComboBox1;
    for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i).section('-', 0, 0);
    int surviving = 0;
    for (int32_t h = 1; h <= s.HouseCount; ++h) {
      b.list().setRow(h);
      const int closing = static_cast<int>(b.house(h).block_starts.size()) + 1;
      const QString line = b.members().cell(0, closing);
      QVERIFY2(line == QStringLiteral(" (現世代)") || line == QStringLiteral("-断絶-"), qPrintable(line));
      const bool survives = line == QStringLiteral(" (現世代)");
      QCOMPARE(survives, listed.contains(QString::number(h)));
      QCOMPARE(survives, duz::house_survives(s, h));
      surviving += survives;
    }
    QVERIFY(surviving > 0 && surviving < s.HouseCount);
    QCOMPARE(QString::number(surviving), ui(b.f()).Edit7->text());
  }

  void aHouseWithoutBlocks() {
    Browsed b;
    b.store->Houses[3].block_starts.clear();
    b.store->Houses[3].block_ends.clear();
    b.list().setRow(3);
    StringGrid& g = b.members();
    QCOMPARE(g.rowCount(), 3);
    QCOMPARE(g.cell(0, 1), QStringLiteral("-断絶-"));
    QCOMPARE(g.cell(0, 2), QStringLiteral("END.."));
    QCOMPARE(g.cell(1, 1), QString());
  }

  void branchListingOfABranchHouse() {
    Browsed b;
    duz::Store& s = *b.store;
    const int32_t selected = b.branchHouse();
    QVERIFY2(selected > 0, "no branch house of a branch house in the sample");
    int32_t root = selected;
    while (b.house(root).main_house > 0) root = b.house(root).main_house;
    std::vector<int32_t> want{root};
    scanBranches(s, root, want);
    // Uncounted, as in a sample of 10 000 houses or more: the listing counts the line first.
    for (int32_t h = 1; h <= s.HouseCount; ++h) s.Houses[static_cast<std::size_t>(h)].branch_count = -1;
    for (int32_t h : want) s.Houses[static_cast<std::size_t>(h)].branch_depth = 99;
    s.Houses[static_cast<std::size_t>(root)].branch_depth = 0;

    b.list().setRow(selected);
    QTest::mouseClick(ui(b.f()).Button1, Qt::LeftButton);

    StringGrid& list = b.list();
    QCOMPARE(list.rowCount(), static_cast<int>(want.size()) + 1);
    for (std::size_t r = 0; r < want.size(); ++r) QCOMPARE(list.cell(0, static_cast<int>(r) + 1), QString::number(want[r]));
    QCOMPARE(b.houseInColumn0(), selected);
    QVERIFY(list.row() != selected);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), selected);
    QCOMPARE(s.Houses[static_cast<std::size_t>(root)].branch_count, static_cast<int32_t>(want.size()) - 1);
    QCOMPARE(list.cell(13, 1), QString::number(want.size() - 1));
    QVERIFY(ui(b.f()).ProgressBar2->isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    for (int32_t h : want) {
      const int32_t m = b.house(h).main_house;
      const int32_t depth = h == root ? 0 : b.house(m).branch_depth + 1;
      QCOMPARE(b.house(h).branch_depth, depth);
    }
    QVERIFY(ui(b.f()).Button5->isEnabled());
    QCOMPARE(b.f().focusWidget(), static_cast<QWidget*>(&list));

    // Enter and the arrows show the house named in column 0, not the one numbered like the row.
    list.setRow(1);
    key(list, Qt::Key_Return);
    QCOMPARE(list.row(), 2);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), want[1]);
    key(list, Qt::Key_Up);
    QCOMPARE(list.row(), 1);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), root);
    QCOMPARE(ui(b.f()).Label5->text(), member_caption(s, root));

    // "全表示": the full list again, on the row of the house that was selected.
    list.setRow(2);
    QTest::mouseClick(ui(b.f()).Button5, Qt::LeftButton);
    QCOMPARE(list.rowCount(), s.HouseCount + 1);
    QCOMPARE(list.row(), want[1]);
    QCOMPARE(b.houseInColumn0(), want[1]);
  }

  void branchListingOfALineWithoutBranches() {
    Browsed b;
    duz::Store& s = *b.store;
    int32_t lonely = 0;
    for (int32_t h = 1; h <= s.HouseCount && !lonely; ++h) {
      bool any = false;
      for (int32_t i = 1; i <= s.HouseCount; ++i) any = any || b.house(i).main_house == h;
      if (b.house(h).main_house == 0 && !any) lonely = h;
    }
    if (!lonely) {
      // Make one: the last house becomes a founding house of its own.
      lonely = s.HouseCount;
      s.Houses[static_cast<std::size_t>(lonely)].main_house = 0;
      s.Houses[static_cast<std::size_t>(lonely)].branch_count = 0;
    }
    b.list().setRow(lonely);
    QTest::mouseClick(ui(b.f()).Button1, Qt::LeftButton);
    QCOMPARE(b.list().rowCount(), 2);
    QCOMPARE(b.list().cell(0, 1), QString::number(lonely));
    QCOMPARE(b.list().row(), 1);
    QCOMPARE(b.list().fixedRows(), 1);
  }

  void enterNeverReachesTheLastRow() {
    Browsed b;
    StringGrid& list = b.list();
    const int last = list.rowCount() - 1;
    list.setRow(last - 2);
    key(list, Qt::Key_Return);
    QCOMPARE(list.row(), last - 1);
    key(list, Qt::Key_Return);
    QCOMPARE(list.row(), last - 1);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), last - 1);
    // The arrow reaches it, as in any grid.
    key(list, Qt::Key_Down);
    QCOMPARE(list.row(), last);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), last);
  }

  void keysShowNoHouseWhileARunRewritesTheSample() {
    Browsed b;
    StringGrid& list = b.list();
    auto shown = [&] { return b.w.form1->browser().memberGridModel().house(); };
    list.setRow(5);
    QCOMPARE(shown(), 5);
    // While a second run rewrites the sample the member grid shows no house: neither a selection
    // nor the arrow keys (which still move the list's row) read the records being rewritten.
    // Looked at from inside the run's branch stage.
    b.f().run().host().setYieldInterval(0);
    int32_t afterSelection = -1, afterKey = -1;
    int rowAfterKey = 0;
    QString caption;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (b.f().sampleState().state() != SampleState::State::Running) return;
      probe.stop();
      list.setRow(6);
      afterSelection = shown();
      key(list, Qt::Key_Down);
      rowAfterKey = list.row();
      afterKey = shown();
      caption = ui(b.f()).Label5->text();
    });
    probe.start();
    QTest::mouseClick(ui(b.f()).Button6, Qt::LeftButton);
    QVERIFY2(!probe.isActive(), "no events passed during the run");
    QCOMPARE(afterSelection, 0);
    QCOMPARE(rowAfterKey, 7);
    QCOMPARE(afterKey, 0);
    QCOMPARE(caption, QStringLiteral("作成中"));
    // After the run: the selected house of the new sample, as the list shows it.
    QCOMPARE(shown(), b.f().browser().selectedHouse());
    QVERIFY(shown() > 0);
    QCOMPARE(ui(b.f()).Label5->text(), member_caption(*b.store, shown()));
  }

  void survivingListChoosesARow() {
    Browsed b;
    QComboBox* combo = ui(b.f()).ComboBox1;
    StringGrid& list = b.list();
    QVERIFY(combo->count() > 2);
    const int last = list.rowCount() - 1;
    auto type = [&](const QString& text) {
      combo->lineEdit()->clear();
      QTest::sendKeyEvent(QTest::Press, combo->lineEdit(), Qt::Key_unknown, text, Qt::NoModifier);
    };
    // Picked from the list: the house's own row.
    const QString item = combo->itemText(1);
    const int32_t h = item.section('-', 0, 0).toInt();
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(list.row(), h);
    QCOMPARE(b.w.form1->browser().memberGridModel().house(), h);
    // Typed: the key before "-" compared whole; nothing that names no row before the last.
    struct Case {
      QString text;
      int row;
    } cases[] = {{QString::number(h) + QStringLiteral("-"), h},
                 {QStringLiteral("0") + QString::number(h) + QStringLiteral("-"), last},
                 {QString::number(h), last},
                 {QStringLiteral("999999-"), last},
                 {QString::number(last) + QStringLiteral("-"), last}};
    for (const Case& c : cases) {
      list.setRow(3);
      type(c.text);
      QVERIFY2(list.row() == c.row, qPrintable(c.text));
    }
    // Enter in the box chooses; it adds nothing to the list.
    const int count = combo->count();
    type(QString::number(h) + QStringLiteral("-x"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(combo->count(), count);

    // In a branch listing a house outside it selects the listing's last row.
    list.setRow(b.branchHouse());
    QTest::mouseClick(ui(b.f()).Button1, Qt::LeftButton);
    int32_t outside = 0;
    for (int i = 0; i < combo->count() && !outside; ++i) {
      const int32_t x = combo->itemText(i).section('-', 0, 0).toInt();
      if (b.w.form1->browser().houseListModel().rowOf(x) < 0) outside = x;
    }
    QVERIFY(outside > 0);
    list.setRow(1);
    type(QString::number(outside) + QStringLiteral("-"));
    QCOMPARE(list.row(), list.rowCount() - 1);
  }

  void detailOpensTheRecordWindowAndFollowsTheSelection() {
    Browsed b;
    TForm4& rec = b.record();
    auto firstPerson = [&](int32_t h) { return QString::number(b.house(h).block_starts[0]); };
    b.list().setRow(4);
    QVERIFY(!rec.isVisible());
    QVERIFY(rec.StringGrid1->cell(0, 1).isEmpty());
    QTest::mouseClick(ui(b.f()).syousai, Qt::LeftButton);
    QVERIFY(rec.isVisible());
    QCOMPARE(rec.StringGrid1->cell(0, 1), firstPerson(4));
    QCOMPARE(rec.Label101->text(), QString::number(b.house(4).intellect));
    QCOMPARE(rec.Label102->text(), QString::number(b.house(4).wealth));
    QCOMPARE(rec.Label103->text(), QString::number(b.house(4).strength));
    b.list().setRow(6);
    QCOMPARE(rec.StringGrid1->cell(0, 1), firstPerson(6));
    QCOMPARE(rec.Label103->text(), QString::number(b.house(6).strength));
    // A run hides it.
    ui(b.f()).Edit1->setText(QStringLiteral("1"));
    QTest::mouseClick(ui(b.f()).Button6, Qt::LeftButton);
    QVERIFY(!rec.isVisible());
  }

  // "分家図" charts the line of the house in column 0 of the current row, also in a branch
  // listing; "過去帳" opens the register.
  void chartAndRegisterCommands() {
    Browsed b;
    const int32_t selected = b.branchHouse();
    QVERIFY2(selected > 0, "no branch house of a branch house in the sample");
    int32_t root = selected;
    while (b.house(root).main_house > 0) root = b.house(root).main_house;
    Tform_bunnke& chart = *b.w.bunnke;
    QVERIFY(ui(b.f()).bunnke_zu->isEnabled());
    b.list().setRow(selected);
    QTest::mouseClick(ui(b.f()).Button1, Qt::LeftButton);
    QVERIFY(b.list().row() != selected);
    QTest::mouseClick(ui(b.f()).bunnke_zu, Qt::LeftButton);
    QVERIFY(chart.isVisible());
    QCOMPARE(chart.RowBase, b.house(root).branch_depth);
    QVERIFY(chart.MaxDepth >= b.house(selected).branch_depth);
    QVERIFY(chart.StringGrid1->colCount() > 2);

    TForm2& reg = *b.w.form2;
    QVERIFY(!reg.isVisible());
    QTest::mouseClick(ui(b.f()).kakochou, Qt::LeftButton);
    QVERIFY(reg.isVisible());
  }

  void personDetailOfABlock() {
    Browsed b;
    TForm4& rec = b.record();
    const auto [h, block] = b.remarriage();
    QVERIFY(h > 0);
    const int32_t first = b.house(h).block_starts[static_cast<std::size_t>(block - 1)];
    const int32_t last = b.house(h).block_ends[static_cast<std::size_t>(block - 1)];
    b.list().setRow(h);
    StringGrid& g = b.members();
    // With the record window closed, a click does nothing.
    g.setRow(block);
    QVERIFY(rec.StringGrid1->cell(0, 1).isEmpty());
    QTest::mouseClick(ui(b.f()).syousai, Qt::LeftButton);
    // A click on the block's row, already the current one: every person of the block, in order.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.indexOf(1, block)).center());
    QCOMPARE(rec.StringGrid1->rowCount(), last - first + 2);
    for (int32_t k = first; k <= last; ++k) QCOMPARE(rec.StringGrid1->cell(0, k - first + 1), QString::number(k));
    // The closing rows name no block.
    g.setRow(g.rowCount() - 2);
    g.setRow(g.rowCount() - 1);
    QCOMPARE(rec.StringGrid1->rowCount(), last - first + 2);
    QCOMPARE(rec.StringGrid1->cell(0, 1), QString::number(first));
  }

  void theLastStepsOfARunKeepTheWindowBusy() {
    SmallDict dict;
    duz::Store store(300'000, 5'000);
    duz::FixedClock clock{kNow, kSeed};
    StartOptions o;
    o.dictDir = QString::fromStdString(dict.dict.write().string());
    AppWindows w = create_windows(store, clock, o);
    TForm1& f = *w.form1;
    f.show();
    f.run().host().setYieldInterval(0);
    ui(f).Edit1->setText(QStringLiteral("4"));
    ui(f).Edit2->setText(QStringLiteral("1700"));
    // Looked at from inside the run whenever events pass after the branch stage ended.
    bool seen = false, commandsOff = true, barShown = true;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!f.run().runInProgress() || store.gen.BranchCursor < store.PersonCount) return;
      seen = true;
      for (QWidget* c : std::initializer_list<QWidget*>{ui(f).Button6, ui(f).Button1, ui(f).Button5, ui(f).syousai,
                                                         ui(f).sousinn_cad, ui(f).ComboBox1, ui(f).Button4})
        commandsOff = commandsOff && !c->isEnabled();
      barShown = barShown && ui(f).ProgressBar2->isVisible();
    });
    probe.start();
    QTest::mouseClick(ui(f).Button6, Qt::LeftButton);
    probe.stop();
    QVERIFY(seen);
    QVERIFY(commandsOff);
    QVERIFY(barShown);
    QVERIFY(ui(f).Button6->isEnabled() && ui(f).Button1->isEnabled() && ui(f).sousinn_cad->isEnabled());
    QVERIFY(ui(f).ProgressBar2->isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
