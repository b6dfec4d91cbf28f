// The string grid: cell addressing across fixed and scrolling parts, the current-cell rule that
// drives every window's click handler, the key and wheel hooks, sizes, and owner drawing.
#include <QAccessible>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <set>
#include <utility>

#include "views/grid/string_grid.h"

using duz::views::CellState;
using duz::views::StringGrid;

class TestStringGrid : public QObject {
  Q_OBJECT

 private:
  // A shown 4 × 6 grid, every cell holding "c,r".
  static void fill(StringGrid& g) {
    g.setColCount(4);
    g.setRowCount(6);
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 4; ++c) g.setCell(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
    }
    g.resize(400, 300);
    g.show();
  }

  static void clickCell(StringGrid& g, int c, int r) {
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.indexOf(c, r)).center());
  }

 private Q_SLOTS:
  void fixedRowAndColumnAreTheHeadings() {
    StringGrid g;
    fill(g);
    QAbstractItemModel* m = g.model();
    // The heading row and column live in the headers; the model holds the scrolling cells.
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1,0"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("3,0"));
    QCOMPARE(m->headerData(0, Qt::Vertical).toString(), QStringLiteral("0,1"));
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("1,1"));
    QCOMPARE(m->data(m->index(4, 2)).toString(), QStringLiteral("3,5"));
    QVERIFY(!g.indexOf(0, 3).isValid());
    QVERIFY(!g.indexOf(2, 0).isValid());
    QCOMPARE(g.row(), 1);
    QCOMPARE(g.col(), 1);

    // Without fixed parts every cell is a model cell.
    g.setFixedRows(0);
    g.setFixedCols(0);
    QVERIFY(g.horizontalHeader()->isHidden());
    QVERIFY(g.verticalHeader()->isHidden());
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("0,0"));
  }

  void countsBelowTheFixedOnesLowerThemAndCellsSurvive() {
    StringGrid g;
    fill(g);
    g.setRowCount(1);
    QCOMPARE(g.fixedRows(), 0);
    QCOMPARE(g.row(), 0);
    g.setRowCount(6);
    g.setFixedRows(1);
    QCOMPARE(g.fixedRows(), 1);
    // Rows cut off and brought back keep the texts they had.
    QCOMPARE(g.cell(3, 5), QStringLiteral("3,5"));
    QCOMPARE(g.model()->data(g.indexOf(3, 5)).toString(), QStringLiteral("3,5"));
    // A fixed count must stay below the count.
    g.setColCount(1);
    QCOMPARE(g.fixedCols(), 0);
    g.setFixedCols(1);
    QCOMPARE(g.fixedCols(), 0);
  }

  void movingTheCurrentRowRaisesClickOnce() {
    StringGrid g;
    fill(g);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy click(&g, &StringGrid::cellClick);

    g.setRow(3);  // by the program
    QCOMPARE(click.count(), 1);
    g.setRow(3);  // where it already is
    QCOMPARE(click.count(), 1);
    g.setRow(0);  // a heading row cannot be current
    QCOMPARE(g.row(), 3);
    QCOMPARE(click.count(), 1);

    QTest::keyClick(&g, Qt::Key_Down);  // by the keyboard
    QCOMPARE(g.row(), 4);
    QCOMPARE(click.count(), 2);

    clickCell(g, 2, 2);  // by the mouse
    QCOMPARE(g.row(), 2);
    QCOMPARE(g.col(), 2);
    QCOMPARE(click.count(), 3);
    clickCell(g, 2, 2);
    QCOMPARE(click.count(), 3);

    // A shrinking grid pulls the current row in without a click.
    g.setRow(5);
    QCOMPARE(click.count(), 4);
    g.setRowCount(3);
    QCOMPARE(g.row(), 2);
    QCOMPARE(click.count(), 4);
    QCOMPARE(g.currentIndex(), g.indexOf(2, 2));
  }

  void rowSelectCountsRowChangesOnly() {
    StringGrid g;
    fill(g);
    g.setRowSelect(true);
    QSignalSpy click(&g, &StringGrid::cellClick);
    g.setCol(3);
    QCOMPARE(click.count(), 0);
    g.setRow(2);
    QCOMPARE(click.count(), 1);
    QVERIFY(g.selectionModel()->isRowSelected(1, {}));
  }

  void selectFilterRefusesMoves() {
    StringGrid g;
    fill(g);
    QSignalSpy click(&g, &StringGrid::cellClick);
    g.setSelectCellFilter([](int, int r) { return r != 4; });
    g.setRow(4);
    QCOMPARE(g.row(), 1);
    g.setRow(3);
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.row(), 3);
    QCOMPARE(g.currentIndex(), g.indexOf(1, 3));
    QCOMPARE(click.count(), 1);
  }

  void keyAndWheelHooksRunFirstAndCanSuppress() {
    StringGrid g;
    fill(g);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QList<int> downs, ups;
    bool swallow = false;
    connect(&g, &StringGrid::keyDown, this, [&](QKeyEvent* e) {
      downs << e->key();
      if (swallow) e->accept();
    });
    connect(&g, &StringGrid::keyUp, this, [&](QKeyEvent* e) { ups << e->key(); });

    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.row(), 2);
    swallow = true;
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.row(), 2);
    QCOMPARE(downs, (QList<int>{Qt::Key_Down, Qt::Key_Down}));
    QCOMPARE(ups, (QList<int>{Qt::Key_Down, Qt::Key_Down}));

    // The wheel moves the current row, one row per notch, unless a handler takes the step.
    auto wheel = [&](int dy) {
      const QPointF at = g.viewport()->rect().center();
      QWheelEvent e(at, g.viewport()->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(g.viewport(), &e);
    };
    int downs2 = 0, ups2 = 0;
    connect(&g, &StringGrid::wheelDown, this, [&] { ++downs2; });
    connect(&g, &StringGrid::wheelUp, this, [&] { ++ups2; });
    QSignalSpy click(&g, &StringGrid::cellClick);
    wheel(-240);
    QCOMPARE(g.row(), 4);
    QCOMPARE(downs2, 2);
    QCOMPARE(click.count(), 2);
    wheel(60);  // half a notch does nothing yet
    QCOMPARE(g.row(), 4);
    wheel(60);
    QCOMPARE(g.row(), 3);
    QCOMPARE(ups2, 1);
    connect(&g, &StringGrid::wheelDown, this, [](QWheelEvent* e) { e->accept(); });
    wheel(-120);
    QCOMPARE(g.row(), 3);
  }

  void doubleClickAnywhereRaisesTheEvent() {
    StringGrid g;
    fill(g);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy dbl(&g, &StringGrid::cellDblClick);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.indexOf(2, 3)).center());
    QTest::mouseDClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(dbl.count(), 2);
  }

  void sizesExcludeTheGridLine() {
    StringGrid g;
    fill(g);
    QCOMPARE(g.colWidth(2), StringGrid::kDefaultColWidth);
    QCOMPARE(g.rowHeight(3), StringGrid::kDefaultRowHeight);
    g.setColWidth(0, 30);
    g.setColWidth(2, 100);
    g.setRowHeight(0, 18);
    g.setRowHeight(3, 40);
    QCOMPARE(g.verticalHeader()->sizeHint().width(), 31);
    QCOMPARE(g.horizontalHeader()->sizeHint().height(), 19);
    QCOMPARE(g.columnWidth(1), 101);  // grid column 2
    QCOMPARE(g.columnWidth(0), 65);
    QCOMPARE(g.QTableView::rowHeight(2), 41);  // grid row 3
    // A new default gives every column (row) that size.
    g.setDefaultColWidth(20);
    QCOMPARE(g.colWidth(0), 20);
    QCOMPARE(g.columnWidth(1), 21);
    g.setDefaultRowHeight(120);
    QCOMPARE(g.rowHeight(3), 120);
    QCOMPARE(g.QTableView::rowHeight(2), 121);
    g.setGridLineWidth(0);
    QCOMPARE(g.QTableView::rowHeight(2), 120);
  }

  // A column the user drags wider is the grid's width from then on; without column sizing the
  // headings' edges do not move.
  void columnSizingByTheUser() {
    StringGrid g;
    fill(g);
    QCOMPARE(g.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    g.setColSizing(true);
    QCOMPARE(g.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    g.horizontalHeader()->resizeSection(1, 151);  // grid column 2, as a drag leaves it
    QCOMPARE(g.colWidth(2), 150);
    g.setColSizing(false);
    QCOMPARE(g.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    g.horizontalHeader()->resizeSection(1, 81);
    QCOMPARE(g.colWidth(2), 150);
  }

  void sourceModelGivesCountsTextsAndRoles() {
    // Texts "c:r" in grid coordinates, the row's number as an extra role, rows changeable.
    class Source final : public QAbstractTableModel {
     public:
      int rows = 510'959;
      int rowCount(const QModelIndex& = {}) const override { return rows; }
      int columnCount(const QModelIndex& = {}) const override { return 15; }
      QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole) return QStringLiteral("%1:%2").arg(i.column()).arg(i.row());
        if (role == Qt::UserRole) return i.row() * 10;
        return {};
      }
      void resize(int n) {
        beginResetModel();
        rows = n;
        endResetModel();
      }
    } source;
    StringGrid g;
    g.setSourceModel(&source);
    QCOMPARE(g.rowCount(), 510'959);
    QCOMPARE(g.colCount(), 15);
    QCOMPARE(g.model()->rowCount(), 510'958);
    QCOMPARE(g.cell(3, 510'958), QStringLiteral("3:510958"));
    QCOMPARE(g.cell(3, 0), QStringLiteral("3:0"));  // the heading row is the source's row 0
    QCOMPARE(g.cellData(2, 7, Qt::UserRole).toInt(), 70);
    QCOMPARE(g.model()->index(6, 1).data(Qt::UserRole).toInt(), 70);  // view row 6 is grid row 7
    QCOMPARE(g.cell(3, 510'959), QString());
    // A written cell hides the source's text until the cells are cleared.
    g.setCell(3, 7, QString());
    QCOMPARE(g.cell(3, 7), QString());
    QCOMPARE(g.cell(4, 7), QStringLiteral("4:7"));
    g.setRow(510'958);
    QCOMPARE(g.row(), 510'958);
    g.clearCells();
    QCOMPARE(g.cell(3, 7), QStringLiteral("3:7"));
    // The counts follow the source; the current row stays inside them without a click.
    QSignalSpy clicks(&g, &StringGrid::cellClick);
    source.resize(4);
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.model()->rowCount(), 3);
    QCOMPARE(g.row(), 3);
    QCOMPARE(clicks.count(), 0);
  }

  // Either may go first: a source destroyed among the grid's own children (after the grid's
  // model), a source destroyed before the grid, or a grid destroyed before its source. The sanitizer
  // build of the suite sees any access to a freed grid or model here.
  void sourceAndGridMayBeDestroyedInAnyOrder() {
    class Source final : public QAbstractTableModel {
     public:
      using QAbstractTableModel::QAbstractTableModel;
      int rowCount(const QModelIndex& = {}) const override { return 3; }
      int columnCount(const QModelIndex& = {}) const override { return 2; }
      QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(i.row() * 10 + i.column()) : QVariant();
      }
    };
    {
      auto* g = new StringGrid;
      g->setSourceModel(new Source(g));
      QCOMPARE(g->cell(1, 2), QStringLiteral("21"));
      delete g;
    }
    {
      StringGrid g;
      auto* source = new Source;
      g.setSourceModel(source);
      delete source;
      QVERIFY(g.sourceModel() == nullptr);
      QCOMPARE(g.cell(1, 2), QString());
      QVERIFY(!g.cellData(1, 2, Qt::DisplayRole).isValid());
    }
    {
      Source source;
      auto* g = new StringGrid;
      g->setSourceModel(&source);
      delete g;
      Q_EMIT source.layoutChanged();  // reaches no grid
    }
  }

  void textSourceAnswersForUnwrittenCells() {
    StringGrid g;
    g.setColCount(15);
    g.setRowCount(510'959);
    g.setTextSource([](int c, int r) { return QStringLiteral("%1:%2").arg(c).arg(r); });
    QCOMPARE(g.cell(3, 510'958), QStringLiteral("3:510958"));
    g.setCell(3, 7, QString());
    QCOMPARE(g.cell(3, 7), QString());
    QCOMPARE(g.cell(4, 7), QStringLiteral("4:7"));
    g.clearCells();
    QCOMPARE(g.cell(3, 7), QStringLiteral("3:7"));
  }

  // A screen reader reads the grid through Qt's accessible table: the cells' texts, also after a
  // change, and the headings of the fixed row and column.
  void accessibleTableGivesTheCellsTexts() {
    StringGrid g;
    fill(g);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&g);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 5);
    QCOMPARE(cells->columnCount(), 3);
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 3; ++c) {
        QAccessibleInterface* cell = cells->cellAt(r, c);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("%1,%2").arg(c + 1).arg(r + 1));
      }
    }
    QAccessibleTableCellInterface* cell = cells->cellAt(2, 1)->tableCellInterface();
    QCOMPARE(cell->rowIndex(), 2);
    QCOMPARE(cell->columnIndex(), 1);
    g.setCell(2, 3, QStringLiteral("新しい"));
    QCOMPARE(cells->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("新しい"));

    // Every child the table lists reads as the cell it stands for, headings included. (The
    // heading cells a cell names through its table-cell interface are made for the caller and
    // left to it, so the headings are read here as the table's children.)
    QSet<QString> texts;
    for (int i = 0; i < table->childCount(); ++i) texts.insert(table->child(i)->text(QAccessible::Name));
    QVERIFY(texts.contains(QStringLiteral("3,5")));
    QVERIFY(texts.contains(QStringLiteral("3,0")));
    QVERIFY(texts.contains(QStringLiteral("0,5")));
  }

  // The cells of a chart-sized grid hash to distinct buckets: the persistent indexes kept for the
  // accessibility cache live in a hash table, where crowded buckets make dropping them take minutes.
  // Qt's own hash of an index is row × 16 + column, which gives this grid at most 1 200 values.
  void cellIndexesHashApart() {
    StringGrid g;
    g.setColCount(551);
    g.setRowCount(41);
    QAbstractItemModel* m = g.model();
    QSet<std::size_t> buckets;
    for (int r = 0; r < m->rowCount(); ++r) {
      for (int c = 0; c < m->columnCount(); ++c) buckets.insert(qHash(m->index(r, c)) & 0xffff);
    }
    // 22 000 cells thrown at random into 65 536 buckets fill about 18 700 of them.
    QVERIFY2(buckets.size() > 17'000, qPrintable(QString::number(buckets.size())));
    // The index still names its cell, and the same cell gives an equal index.
    QCOMPARE(m->index(39, 549).row(), 39);
    QCOMPARE(m->index(39, 549).column(), 549);
    QCOMPARE(m->index(7, 300), g.indexOf(301, 8));
    QVERIFY(!m->index(40, 0).isValid());
  }

  void drawHookPaintsEveryCellWhereItIs() {
    StringGrid g;
    fill(g);
    g.setColWidth(0, 40);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    std::set<std::pair<int, int>> seen;
    g.setDrawCellHook([&](QPainter& p, const QRect& rect, int c, int r, const CellState& s) {
      seen.insert({c, r});
      if (c == 2 && r == 3) p.fillRect(rect, Qt::red);
      if (c == 0 && r == 0) p.fillRect(rect, s.fixed ? Qt::blue : Qt::green);
    });
    const QImage shot = g.grab().toImage();
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 4; ++c) QVERIFY2(seen.count({c, r}), qPrintable(QStringLiteral("cell %1,%2").arg(c).arg(r)));
    }
    const QRect cell = g.visualRect(g.indexOf(2, 3)).translated(g.viewport()->pos());
    QCOMPARE(shot.pixelColor(cell.center()), QColor(Qt::red));
    const QPoint corner(g.verticalHeader()->x() + 5, g.horizontalHeader()->y() + 5);
    QCOMPARE(shot.pixelColor(corner), QColor(Qt::blue));
  }
};

QTEST_MAIN(TestStringGrid)
#include "tst_string_grid.moc"
