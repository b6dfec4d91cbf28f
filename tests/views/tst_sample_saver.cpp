// Saving from the windows: the CSV pair and the database written by the worker thread while the
// progress dialog shows, the sample state held at saving meanwhile and a second save refused, no
// save while a run holds the sample, failures shown as messages, and a line of houses as GEDCOM,
// also written by the worker.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "export/csv.h"
#include "export/gedcom_export.h"
#include "population/settings.h"
#include "store_fixture.h"
#include "views/main/sample_state.h"
#include "views/saving/sample_saver.h"
#include "views/saving/sample_worker.h"

using namespace duz::views;

namespace {

duz::test::StorePtr sample() {
  return duz::test::made_store(300'000, 3'000, duz::encode_date(2026, 12, 30), 8,
                               {{duz::Box::FounderHouseCount, "20"}});
}

QByteArray contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A saver over a made sample, with its window, the sample state it sets and the errors it shows.
struct Saving {
  duz::test::StorePtr s = sample();
  QWidget window;
  SampleState state;
  SampleWorker worker{state};
  SampleSaver saver{*s, worker, &window};
  QStringList errors;
  Saving() {
    saver.showError = [this](const QString&, const QString& text) { errors << text; };
  }
};

}  // namespace

class TestSampleSaver : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void savesTheCsvPairInTheBackground() {
    Saving x;
    x.window.show();
    QSignalSpy busy(&x.state, &SampleState::changed);
    QSignalSpy done(&x.saver, &SampleSaver::finished);
    QTemporaryDir dir;

    QVERIFY(x.saver.save(SampleSaver::Format::Csv, dir.path()));
    QCOMPARE(x.state.state(), SampleState::State::Saving);
    QVERIFY(x.saver.progressDialog()->isVisible());
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.at(0).at(0).value<SampleState::State>(), SampleState::State::Saving);
    // For looking at: the dialog as it shows while the files are written.
    x.saver.progressDialog()->grab().save(QStringLiteral("/tmp/duzavuru-save-progress.png"));
    QVERIFY(!x.saver.save(SampleSaver::Format::Sqlite, dir.filePath(QStringLiteral("x.db"))));

    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).value<SampleState::State>(), SampleState::State::Idle);
    QVERIFY(x.state.idle());
    QVERIFY(!x.saver.progressDialog()->isVisible());
    QVERIFY(x.errors.isEmpty());

    // The same files as the batch tool's writer makes.
    QTemporaryDir direct;
    QVERIFY(duz::write_sample_csv(*x.s, direct.path().toStdString()).ok);
    for (const char* name : {"persons.csv", "houses.csv"}) {
      const QByteArray saved = contents(QDir(dir.path()).filePath(QString::fromLatin1(name)));
      QVERIFY(saved.size() > 1000);
      QCOMPARE(saved, contents(QDir(direct.path()).filePath(QString::fromLatin1(name))));
    }
  }

  // A save begins only on an idle sample: not while a run makes it or holds it paused.
  void aSaveWaitsForAnIdleSample() {
    Saving x;
    QTemporaryDir dir;
    using State = SampleState::State;
    for (State busy : {State::Running, State::Paused, State::Finishing}) {
      x.state.set(busy);
      QVERIFY(!x.saver.save(SampleSaver::Format::Csv, dir.path()));
      QVERIFY(!x.saver.saveLine(1, QString(), QString(), dir.filePath(QStringLiteral("line.ged"))));
      QCOMPARE(x.state.state(), busy);
    }
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY(!x.saver.progressDialog()->isVisible());
  }

  void savesTheDatabase() {
    Saving x;
    QSignalSpy done(&x.saver, &SampleSaver::finished);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.db"));
    QVERIFY(x.saver.save(SampleSaver::Format::Sqlite, file));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(x.saver.progressDialog()->maximum(), 1000);

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM persons", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), duz::Sample(*x.s).PersonCount - 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  void failureIsShownAndEndsTheBusyState() {
    Saving x;
    QSignalSpy busy(&x.state, &SampleState::changed);
    QSignalSpy done(&x.saver, &SampleSaver::finished);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = dir.filePath(QStringLiteral("plain/out"));

    QVERIFY(x.saver.save(SampleSaver::Format::Csv, target));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(x.errors.size(), 1);
    QVERIFY2(x.errors.at(0).contains(dir.filePath(QStringLiteral("plain"))), qPrintable(x.errors.at(0)));
    QCOMPARE(busy.count(), 2);
    QVERIFY(x.state.idle());

    QVERIFY(x.saver.save(SampleSaver::Format::Sqlite, dir.filePath(QStringLiteral("none/x.db"))));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QCOMPARE(x.errors.size(), 2);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("plain")});
  }

  void savesALineAsGedcom() {
    Saving x;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("line.ged"));
    QSignalSpy done(&x.saver, &SampleSaver::lineFinished);
    QVERIFY(x.saver.saveLine(3, QStringLiteral("東京都中野区"), QStringLiteral("浄願寺"), file));
    // Written on the worker thread, the sample held meanwhile.
    QCOMPARE(x.state.state(), SampleState::State::Saving);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(x.state.idle());
    duz::GedcomOptions o;
    o.address1 = "東京都中野区";
    o.temple = "浄願寺";
    QCOMPARE(contents(file), QByteArray::fromStdString(duz::line_gedcom(*x.s, 3, o)));
    QVERIFY(x.errors.isEmpty());

    QVERIFY(contents(file).contains("\n2 PLAC 浄願寺\n"));
    QVERIFY(x.saver.saveLine(duz::Sample(*x.s).HouseCount + 1, QString(), QString(),
                             dir.filePath(QStringLiteral("x.ged"))));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QCOMPARE(x.errors.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.ged"))));
  }
};

QTEST_MAIN(TestSampleSaver)
#include "tst_sample_saver.moc"
