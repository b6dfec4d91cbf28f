// Saving from the windows: the CSV pair and the database written by the worker thread while the
// progress dialog shows, a second save refused meanwhile, failures shown as messages, and a line
// of houses as GEDCOM.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "generation/run.h"
#include "platform/clock.h"
#include "export/csv.h"
#include "export/gedcom_export.h"
#include "population/settings.h"
#include "population/startup.h"
#include "population/store.h"
#include "views/sample_saver.h"

using namespace duz::views;

namespace {

std::unique_ptr<duz::Store> sample() {
  auto s = std::make_unique<duz::Store>(300'000, 3'000);
  duz::FixedClock clock(duz::encode_date(2026, 12, 30), 8);
  const duz::LoadResult r = duz::start_up(*s, DUZ_DICT_DIR, clock);
  if (!r.ok) qFatal("%s", r.message.c_str());
  duz::BoxTexts boxes = duz::initial_box_texts(s->dict.SurnameAvailable);
  boxes[static_cast<std::size_t>(duz::Box::FounderHouseCount)] = "20";
  duz::RunHost host;
  duz::create_sample(*s, host, boxes, clock);
  return s;
}

QByteArray contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSampleSaver : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void savesTheCsvPairInTheBackground() {
    auto s = sample();
    QWidget window;
    window.show();
    SampleSaver saver(*s, &window);
    QStringList errors;
    saver.showError = [&](const QString&, const QString& text) { errors << text; };
    QSignalSpy busy(&saver, &SampleSaver::busyChanged);
    QSignalSpy done(&saver, &SampleSaver::finished);
    QTemporaryDir dir;

    QVERIFY(saver.save(SampleSaver::Format::Csv, dir.path()));
    QVERIFY(saver.busy());
    QVERIFY(saver.progressDialog()->isVisible());
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    // For looking at: the dialog as it shows while the files are written.
    saver.progressDialog()->grab().save(QStringLiteral("/tmp/duzavuru-save-progress.png"));
    QVERIFY(!saver.save(SampleSaver::Format::Sqlite, dir.filePath(QStringLiteral("x.db"))));

    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QVERIFY(!saver.busy());
    QVERIFY(!saver.progressDialog()->isVisible());
    QVERIFY(errors.isEmpty());

    // The same files as the batch tool's writer makes.
    QTemporaryDir direct;
    QVERIFY(duz::write_sample_csv(*s, direct.path().toStdString()).ok);
    for (const char* name : {"persons.csv", "houses.csv"}) {
      const QByteArray saved = contents(QDir(dir.path()).filePath(QString::fromLatin1(name)));
      QVERIFY(saved.size() > 1000);
      QCOMPARE(saved, contents(QDir(direct.path()).filePath(QString::fromLatin1(name))));
    }
  }

  void savesTheDatabase() {
    auto s = sample();
    QWidget window;
    SampleSaver saver(*s, &window);
    QSignalSpy done(&saver, &SampleSaver::finished);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.db"));
    QVERIFY(saver.save(SampleSaver::Format::Sqlite, file));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(saver.progressDialog()->maximum(), 1000);

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM persons", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), s->PersonCount - 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  void failureIsShownAndEndsTheBusyState() {
    auto s = sample();
    QWidget window;
    SampleSaver saver(*s, &window);
    QStringList errors;
    saver.showError = [&](const QString&, const QString& text) { errors << text; };
    QSignalSpy busy(&saver, &SampleSaver::busyChanged);
    QSignalSpy done(&saver, &SampleSaver::finished);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = dir.filePath(QStringLiteral("plain/out"));

    QVERIFY(saver.save(SampleSaver::Format::Csv, target));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).contains(dir.filePath(QStringLiteral("plain"))), qPrintable(errors.at(0)));
    QCOMPARE(busy.count(), 2);
    QVERIFY(!saver.busy());

    QVERIFY(saver.save(SampleSaver::Format::Sqlite, dir.filePath(QStringLiteral("none/x.db"))));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QCOMPARE(errors.size(), 2);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("plain")});
  }

  void savesALineAsGedcom() {
    auto s = sample();
    QWidget window;
    SampleSaver saver(*s, &window);
    QStringList errors;
    saver.showError = [&](const QString&, const QString& text) { errors << text; };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("line.ged"));
    QVERIFY(saver.saveLine(3, QStringLiteral("東京都中野区"), file));
    duz::GedcomOptions o;
    o.address1 = "東京都中野区";
    QCOMPARE(contents(file), QByteArray::fromStdString(duz::line_gedcom(*s, 3, o)));
    QVERIFY(errors.isEmpty());

    QVERIFY(!saver.saveLine(s->HouseCount + 1, QString(), dir.filePath(QStringLiteral("x.ged"))));
    QCOMPARE(errors.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.ged"))));
  }
};

QTEST_MAIN(TestSampleSaver)
#include "tst_sample_saver.moc"
