// The whole conversation with the chart program: the program's windows on the offscreen platform,
// the stand-in chart program as a process of its own, both on a private transport folder.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

#include "chartlink/chart_text.h"
#include "main_ui.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "views/main/chart_endpoint.h"
#include "views/main/main_window.h"

using namespace duz::views;
using duz::test::ui;

namespace {

std::string read_all(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TestChartConversation : public QObject {
  Q_OBJECT

  QTemporaryDir runtime_;
  std::unique_ptr<duz::Store> store_;
  std::unique_ptr<duz::FixedClock> clock_;
  AppWindows w_;
  int peers_ = 0;

  TForm1& f() { return *w_.form1; }
  StringGrid& list() { return *ui(f()).StringGrid2; }
  int32_t selectedHouse() { return list().cell(0, list().row()).toInt(); }

  // The folder of the stand-in's documents, one per run of it.
  QString docs() const { return runtime_.filePath(QStringLiteral("docs-%1").arg(peers_)); }

  // Starts the stand-in chart program, which writes what it receives into a folder of its own.
  void start(QProcess& p, const QStringList& args) {
    ++peers_;
    p.setProgram(QStringLiteral(DUZ_BIN_DIR "/chartpeer"));
    p.setArguments(QStringList{QStringLiteral("--out"), docs(), QStringLiteral("--timeout"), QStringLiteral("20")} +
                   args);
    p.start();
    if (!p.waitForStarted()) qFatal("chartpeer did not start");
  }
  // Lets this program's event loop serve the stand-in until it ends.
  static void finish(QProcess& p) {
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30'000)) qFatal("chartpeer hangs");
  }
  QString peer(const QStringList& args, int* status) {
    QProcess p;
    start(p, args);
    finish(p);
    *status = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // The document the last stand-in received is the chart text of `house`.
  void expectDocumentOf(int32_t house) {
    const QString file = docs() + QStringLiteral("/doc-001.txt");
    const duz::ChartText expected = duz::build_chart_text(*store_, house);
    QVERIFY(expected.element_count > 0);
    QCOMPARE(read_all(file), expected.document);
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("WMCD_RUNTIME_DIR", runtime_.path().toUtf8());
    store_ = std::make_unique<duz::Store>(300'000, 3'000);
    clock_ = std::make_unique<duz::FixedClock>(duz::encode_date(2026, 12, 30), 8);
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    w_ = create_windows(*store_, *clock_, o);
    f().show();
    QVERIFY(f().chartLink().claimed());
    QTest::mouseClick(ui(f()).Button6, Qt::LeftButton);
    QVERIFY(store_->HouseCount > 20);
  }

  // "分家CAD" sends the selected house's line to the chart program that waits for it.
  void chartCommandDeliversTheDocument() {
    list().setRow(3);
    QProcess waiting;
    start(waiting, {QStringLiteral("--expect"), QStringLiteral("1"), QStringLiteral("--ready")});
    QVERIFY(waiting.waitForReadyRead(10'000));
    QCOMPARE(waiting.readLine().trimmed(), QByteArray("ready"));
    QTest::mouseClick(ui(f()).sousinn_cad, Qt::LeftButton);
    finish(waiting);
    QCOMPARE(waiting.exitCode(), 0);
    expectDocumentOf(selectedHouse());
  }

  // "jidou" walks down the list to the next house with five branch houses or more and sends its
  // line while the chart program still waits in its request; another dwData is ignored.
  void automaticRequestsWalkDownTheList() {
    list().setRow(1);
    int status = -1;
    QString out = peer({QStringLiteral("--request"), QStringLiteral("jidou"), QStringLiteral("--dwdata"),
                        QStringLiteral("2")},
                       &status);
    QCOMPARE(status, 0);
    QCOMPARE(list().row(), 1);

    int previous = 1;
    for (int round = 0; round < 2; ++round) {
      out = peer({QStringLiteral("--request"), QStringLiteral("jidou"), QStringLiteral("--expect"),
                  QStringLiteral("1")},
                 &status);
      QVERIFY2(status == 0, qPrintable(out));
      QVERIFY2(out.contains(QStringLiteral("documents during it 1")), qPrintable(out));
      QVERIFY(list().row() > previous);
      previous = list().row();
      QVERIFY(store_->Houses[static_cast<std::size_t>(selectedHouse())].branch_count >= 5);
      expectDocumentOf(selectedHouse());
    }
  }

  // A walk that reaches row 10 makes a new sample and goes on from its first rows.
  void aWalkThroughRowTenMakesANewSample() {
    list().setRow(9);
    // Marked so that a new sample shows: the run rewrites every house it makes.
    const std::string before = store_->Houses[1].remark.str();
    store_->Houses[1].remark = duz::sj("印");
    int status = -1;
    const QString out = peer({QStringLiteral("--request"), QStringLiteral("jidou")}, &status);
    QVERIFY2(status == 0, qPrintable(out));
    QCOMPARE(store_->Houses[1].remark.str(), before);
    // The same seed makes the same sample, whose first qualifying house lies above row 10.
    QVERIFY(list().row() < 10);
    QVERIFY2(out.contains(QStringLiteral("documents during it 1")), qPrintable(out));
    expectDocumentOf(selectedHouse());
  }

  // "分家CAD" with no chart program running says so in the status bar.
  void chartCommandWithoutAChartProgramSaysSo() {
    list().setRow(3);
    ui(f()).StatusBar1->clearMessage();
    QTest::mouseClick(ui(f()).sousinn_cad, Qt::LeftButton);
    QVERIFY2(ui(f()).StatusBar1->currentMessage().contains(QStringLiteral("起動していない")),
             qPrintable(ui(f()).StatusBar1->currentMessage()));
  }

  // A "jidou" request that comes to a line too large to send is answered at once; the box that
  // tells the user appears after the answer and waits for no click.
  void aTooLargeLineIsAnsweredBeforeTheBox() {
    list().setRow(2);
    const int32_t h = list().cell(0, 3).toInt();
    duz::TDateRec& house = store_->Houses[static_cast<std::size_t>(h)];
    const int32_t branchesBefore = house.branch_count;
    const int32_t personsBefore = store_->PersonCount;
    // Chosen by the walk (five branch houses), and given copies of one of its members until its
    // chart text is over the limit.
    house.branch_count = 5;
    int32_t member = 1;
    while (store_->Persons[member].house != h) ++member;
    for (int32_t k = 0; k < duz::kChartElementLimit; ++k) store_->Persons[store_->PersonCount++] = store_->Persons[member];
    QCOMPARE(duz::build_chart_text(*store_, h).status, duz::ChartText::Status::too_large);
    // A modal box would hold the request until a click: closed here after a while, so that such a
    // program fails the checks below instead of hanging. The sender's timeout leaves a slow machine
    // (a sanitizer build under load) time to build the text.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(25'000);

    int status = -1;
    const QString out = peer({QStringLiteral("--request"), QStringLiteral("jidou"), QStringLiteral("--timeout"),
                              QStringLiteral("60")},
                             &status);
    QVERIFY2(status == 0, qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("documents during it 0")), qPrintable(out));
    QCOMPARE(list().row(), 3);
    auto* box = f().findChild<QMessageBox*>(QStringLiteral("TooLargeBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("データ量が多すぎます"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    box->close();

    store_->PersonCount = personsBefore;
    house.branch_count = branchesBefore;
  }

  void cleanupTestCase() { w_.form1.reset(); }
};

QTEST_MAIN(TestChartConversation)
#include "tst_chart_conversation.moc"
