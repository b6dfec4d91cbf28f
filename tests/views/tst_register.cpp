// The death register's model and the memorial-services window on a generated sample: texts of the
// register's page, both orders, saving through the save dialog, the year's list and its file.
#include <QDir>
#include <QLabel>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "export/register_csv.h"
#include "generation/run.h"
#include "generation/texts.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/death_register.h"
#include "population/dictionaries.h"
#include "population/era.h"
#include "population/store.h"
#include "views/grid/string_grid.h"
#include "views/register/memorial_window.h"
#include "views/register/register_model.h"

using namespace duz::views;

namespace {

// The store's texts are Shift-JIS while fromStdString reads UTF-8, so the bytes are converted
// first; expected values taken from the store go through here before they meet a QString.
QString q(std::string_view sjis) { return QString::fromStdString(duz::utf8(sjis)); }

// Binary mode keeps the bytes as written, so a difference in line ends or encoding shows up. A
// file that cannot be opened gives an empty string, which is why the tests check that both writes
// succeeded before comparing.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers the save dialog with a fixed name and records the warnings shown.
struct FakeDesktop {
  QString answer;
  QStringList errors;
  QStringList captions;
  // The hooks capture this object and read the answer only when called, so a test may change it
  // between saves, but the object must outlive whatever holds the hooks.
  SaveHooks hooks() {
    SaveHooks h;
    h.chooseFile = [this](QWidget*, const QString& caption, const QString&) {
      captions << caption;
      return answer;
    };
    h.showError = [this](QWidget*, const QString& text) { errors << text; };
    return h;
  }
};

}  // namespace

// The tests share one sample and one temporary folder. Each builds its own RegisterModel on the
// store, so an order set in one does not reach another, and the files they write need distinct
// names.
class RegisterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<duz::Store> store_;
  QTemporaryDir dir_;

  std::filesystem::path path(const QString& name) const { return file_path(dir_.filePath(name)); }

 private Q_SLOTS:
  // Runs once before the tests; when a check fails here, Qt Test runs none of them.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    store_ = std::make_unique<duz::Store>(600'000, 5'000);
    const duz::LoadResult r = duz::load_data(store_->dict, DUZ_DICT_DIR);
    QVERIFY2(r.ok, r.message.c_str());
    store_->fill_word_tables();
    // The fixed date, also handed to the clock with a fixed seed, makes the sample repeatable. The
    // memorial window is expected to open on its year, 2026.
    store_->Today = duz::encode_date(2026, 12, 30);
    duz::BoxTexts boxes = duz::initial_box_texts(store_->dict.SurnameAvailable);
    // Forty founding houses from 1700 give a sample long and large enough for the searches below,
    // which need deaths in particular era years.
    boxes[static_cast<std::size_t>(duz::Box::FounderHouseCount)] = "40";
    boxes[static_cast<std::size_t>(duz::Box::StartYear)] = "1700";
    duz::FixedClock clock(store_->Today, 5);
    duz::RunHost host;
    duz::create_sample(*store_, host, boxes, clock);
    QVERIFY(store_->PersonCount > 10'000);
  }

  void pageTexts() {
    RegisterModel m(*store_);
    // A new model is empty until its first refresh.
    QCOMPARE(m.columnCount(), 0);
    m.refresh();
    const std::vector<int32_t> expected = duz::death_register(*store_, duz::RegisterOrder::by_death);
    QCOMPARE(m.persons(), expected);
    // The page is written in vertical columns: a person is a column and each of the eleven rows
    // holds one part of the entry.
    QCOMPARE(m.rowCount(), 11);

    // A person who died in an era's first year, and one in a later year of the era.
    int first = -1, later = -1;
    for (int c = 0; c < m.count() && (first < 0 || later < 0); ++c) {
      const duz::TDateRec2& r = store_->Persons[m.person(c)];
      const duz::EraYear e = duz::era_of_year(store_->dict, duz::year_of(r.death));
      if (e.year == 1 && first < 0) first = c;
      // Year 23 and month 12 make numerals of several characters, 二十三 and 十二. December 1948, Shōwa
      // 23, would match.
      if (e.year == 23 && duz::decode_date(r.death).month == 12 && later < 0) later = c;
    }
    QVERIFY(first >= 0 && later >= 0);
    // An era's first year is written 元, not 一.
    QCOMPARE(m.text(first, RegisterModel::EraYearRow), QStringLiteral("元"));
    QCOMPARE(m.text(later, RegisterModel::EraYearRow), QStringLiteral("二十三"));
    QCOMPARE(m.text(later, RegisterModel::YearUnitRow), QStringLiteral("年"));
    QCOMPARE(m.text(later, RegisterModel::MonthRow), QStringLiteral("十二"));
    QCOMPARE(m.text(later, RegisterModel::MonthUnitRow), QStringLiteral("月"));

    const duz::TDateRec2& r = store_->Persons[m.person(later)];
    const duz::Ymd d = duz::decode_date(r.death);
    // The index takes row before column, the reverse of text(), which takes the person's column
    // first.
    QCOMPARE(m.data(m.index(RegisterModel::EraNameRow, later), Qt::DisplayRole).toString(),
             q(duz::era_of_year(store_->dict, d.year).name));
    QCOMPARE(m.text(later, RegisterModel::KaimyouRow), q(r.kaimyou.view()));
    QCOMPARE(m.text(later, RegisterModel::NameRow), QStringLiteral("俗名") + q(r.name.view()));
    QVERIFY(m.text(later, RegisterModel::AgeRow).startsWith(QStringLiteral("享年")));
    QCOMPARE(m.text(later, RegisterModel::HouseRow), q(duz::house_label(*store_, r.house)));
    QCOMPARE(m.text(later, RegisterModel::DayRow), q(duz::kanji_numeral(d.day)));
    QCOMPARE(m.text(later, RegisterModel::DayUnitRow), QStringLiteral("日"));
    // The column just past the last person gives an empty text.
    QVERIFY(m.text(m.count(), RegisterModel::KaimyouRow).isEmpty());
  }

  void bothOrders() {
    RegisterModel m(*store_);
    m.refresh();
    const std::vector<int32_t> byDeath = m.persons();
    m.setOrder(duz::RegisterOrder::by_house);
    QCOMPARE(m.count(), static_cast<int>(byDeath.size()));
    QCOMPARE(m.persons(), duz::death_register(*store_, duz::RegisterOrder::by_house));
    // Guards the test itself: if both orders gave the same list, the comparisons around it would
    // prove nothing.
    QVERIFY(m.persons() != byDeath);
    m.setOrder(duz::RegisterOrder::by_death);
    QCOMPARE(m.persons(), byDeath);
  }

  void saveRegister() {
    RegisterModel m(*store_);
    m.refresh();
    m.setOrder(duz::RegisterOrder::by_house);
    FakeDesktop desk;

    desk.answer = dir_.filePath(QStringLiteral("kakochou.csv"));
    QVERIFY(save_register_csv(nullptr, desk.hooks(), m));
    QCOMPARE(desk.captions, QStringList{QStringLiteral("過去帳CSV保存")});
    // The reference is written from the list the model holds now, so equal bytes show that the
    // saved file follows the chosen order, here by house.
    QVERIFY(duz::write_register_csv(*store_, m.persons(), path(QStringLiteral("reference.csv"))).ok);
    QCOMPARE(readAll(path(QStringLiteral("kakochou.csv"))), readAll(path(QStringLiteral("reference.csv"))));

    desk.answer.clear();  // cancelled
    // A cancelled dialog returns false like a failed save, but shows no warning.
    QVERIFY(!save_register_csv(nullptr, desk.hooks(), m));
    QVERIFY(desk.errors.isEmpty());

    // The folder does not exist: the save must fail with one warning that names the file, and must
    // not create the folder.
    desk.answer = dir_.filePath(QStringLiteral("missing/kakochou.csv"));
    QVERIFY(!save_register_csv(nullptr, desk.hooks(), m));
    QCOMPARE(desk.errors.size(), 1);
    QVERIFY2(desk.errors[0].contains(QStringLiteral("kakochou.csv")), qPrintable(desk.errors[0]));
    QVERIFY(!QDir(dir_.filePath(QStringLiteral("missing"))).exists());
  }

  void memorialWindow() {
    RegisterModel m(*store_);
    m.refresh();
    FakeDesktop desk;
    // The callback supplies the first part of the address. The model and the desktop are declared
    // before the window because it uses both until it is destroyed.
    MemorialWindow w(*store_, m, [] { return QStringLiteral("東京都中野区"); }, desk.hooks());
    QCOMPARE(w.year(), 2026);
    // Reiwa 1 is 2019, so 2026 is 2026 - 2019 + 1 = 8.
    QCOMPARE(w.YearCaption->text(), QStringLiteral("年（令和8年）"));
    const std::vector<duz::Memorial> expected = duz::memorials_of_year(*store_, m.persons(), 2026);
    // Also makes sure that front() below has an element to return.
    QVERIFY(expected.size() > 10);
    QCOMPARE(w.model().rowCount(), static_cast<int>(expected.size()));
    QCOMPARE(w.model().memorials().front().person, expected.front().person);
    QCOMPARE(w.CountLabel->text(), QStringLiteral("法要件数 = %1").arg(expected.size()));
    const duz::Memorial& first = expected.front();
    const duz::TDateRec2& r = store_->Persons[first.person];
    QCOMPARE(w.model().text(0, MemorialModel::DateCol), QString::fromStdString(duz::short_date(first.date)));
    // The kind serves as the index into the table of kinds, whose names are read as UTF-8 and so
    // do not pass through q().
    QCOMPARE(w.model().text(0, MemorialModel::MemorialCol),
             QString::fromUtf8(duz::memorial_kinds()[static_cast<std::size_t>(first.kind)].name.data()));
    QCOMPARE(w.model().text(0, MemorialModel::AddressCol),
             QStringLiteral("東京都中野区") + q(store_->Houses[static_cast<std::size_t>(r.house)].address2.view()));
    QCOMPARE(w.model().text(0, MemorialModel::KaimyouCol), q(r.kaimyou.view()));

    // Another year through the chooser, as the user types it.
    w.YearBox->setValue(1990);
    QCOMPARE(w.model().rowCount(), static_cast<int>(duz::memorials_of_year(*store_, m.persons(), 1990).size()));
    // Back to 2026, since the file saved next is compared with that year's list.
    w.setYear(2026);
    QCOMPARE(w.model().rowCount(), static_cast<int>(expected.size()));

    desk.answer = dir_.filePath(QStringLiteral("nenki.csv"));
    QTest::mouseClick(w.SaveButton, Qt::LeftButton);
    QVERIFY(desk.errors.isEmpty());
    // The writer takes the address prefix in Shift-JIS, whereas the window's callback gives a
    // QString.
    QVERIFY(duz::write_memorial_csv(*store_, expected, duz::sj("東京都中野区"), path(QStringLiteral("nenki_ref.csv"))).ok);
    QCOMPARE(readAll(path(QStringLiteral("nenki.csv"))), readAll(path(QStringLiteral("nenki_ref.csv"))));

    desk.answer = dir_.filePath(QStringLiteral("missing/nenki.csv"));
    QVERIFY(!w.saveCsv());
    // The successful save before left no warning, so the one counted here belongs to this failure.
    QCOMPARE(desk.errors.size(), 1);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Saved outside the temporary folder, which is deleted with the test object, so that the
    // picture can still be looked at afterwards.
    QVERIFY(w.grab().save(QStringLiteral("/tmp/duz_memorial_window.png")));
  }

  // The register's page as the register window lays it out (its row heights, texts written top to
  // bottom), grabbed for a look.
  void registerPage() {
    RegisterModel m(*store_);
    m.refresh();
    m.setOrder(duz::RegisterOrder::by_house);
    StringGrid g;
    // Without fixed columns and rows, grid cell (0, 0) is the model's first person and first row,
    // and the indices pass through unchanged.
    g.setFixedCols(0);
    g.setFixedRows(0);
    g.setRowCount(RegisterModel::kRows);
    g.setColCount(m.count());
    g.setDefaultColWidth(40);
    g.setGridLineWidth(0);
    // The heights add up to 1142, which fits the window height of 1160 set below; at 40 pixels a
    // column, its width of 1014 shows about 25 persons.
    const int heights[RegisterModel::kRows] = {40, 60, 20, 40, 22, 60, 30, 260, 160, 100, 350};
    for (int row = 0; row < RegisterModel::kRows; ++row) g.setRowHeight(row, heights[row]);
    g.setTextSource([&m](int col, int row) { return m.text(col, row); });
    // With default drawing off, the hook alone puts the text into the cells; otherwise the grid
    // would draw it horizontally as well.
    g.setDefaultDrawing(false);
    g.setDrawCellHook([&m](QPainter& p, const QRect& rect, int col, int row, const CellState&) {
      QFont f(QStringLiteral("IPAMincho"));
      f.setPixelSize(row == RegisterModel::KaimyouRow ? 20 : 14);
      p.setFont(f);
      const QFontMetrics fm(f);
      int y = rect.top() + 5;
      for (const QChar c : m.text(col, row)) {
        const int w = fm.horizontalAdvance(c);
        // Each character is centred by its own width: one 20 pixels wide in a 40 pixel cell starts
        // 10 pixels in. drawText expects the baseline, hence the ascent added to the top.
        p.drawText(rect.left() + (rect.width() - w) / 2, y + fm.ascent(), QString(c));
        y += f.pixelSize() + 1;  // upright characters one em apart, as vertical text sets them
      }
    });
    g.resize(1014, 1160);  // every row in view
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.cell(0, RegisterModel::KaimyouRow), m.text(0, RegisterModel::KaimyouRow));
    QVERIFY(g.grab().save(QStringLiteral("/tmp/duz_register_page.png")));
  }
};

// Supplies a main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(RegisterTest)
#include "tst_register.moc"
