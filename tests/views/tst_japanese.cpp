// The windows in Japanese: Qt's catalogs installed and its own dialogs used, write failures told as
// Japanese sentences with the system's reason (a real refused folder and the table of reasons), the
// question before the CSV pair replaces one, and the status bar's word when a save has finished.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "store_fixture.h"
#include "views/main/main_menu.h"
#include "views/main/main_window.h"
#include "views/messages/messages.h"
#include "views/register/death_register_window.h"
#include "views/register/register_model.h"
#include "views/saving/sample_saver.h"
#include "views/statistics/statistics_window.h"

using namespace duz::views;

namespace {

// The program's windows over an empty sample (nothing generated: the saves write the headers).
struct Program {
  duz::test::StorePtr store = duz::test::new_store(5000, 300);
  duz::FixedClock clock{duz::encode_date(2026, 12, 30), 8};
  AppWindows w;
  QStringList errors;
  Program() {
    StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    o.showError = [this](const QString&, const QString& text) { errors << text; };
    w = create_windows(*store, clock, o);
    w.form1->mainMenu().saver().showError = [this](const QString&, const QString& text) { errors << text; };
  }
  QString status() const { return w.form1->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(); }
  SampleSaver& saver() { return w.form1->mainMenu().saver(); }
};

// Answers the next modal dialog of type D with `answer` once it shows; `seen` tells whether it did.
template <class D>
void answer_next(std::function<void(D&)> answer, bool* seen) {
  // Owned by the application, so that a timer whose dialog never came goes with it.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      timer->stop();
      timer->deleteLater();
      if (seen) *seen = true;
      answer(*d);
    }
  });
  timer->start();
}

// Picks `folder` in the directory dialog that shows next.
void choose_folder(const QString& folder) {
  answer_next<QFileDialog>(
      [folder](QFileDialog& d) {
        // Typed as a user types a path: the dialog's list fills in later.
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
        QMetaObject::invokeMethod(&d, "accept");
      },
      nullptr);
}

// What the system says when a file is made in `folder`, found here without the program's code.
int refusal_of(const QString& folder) {
  const QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("probe.tmp")));
  const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(name.constData());
    return 0;
  }
  return errno;
}

}  // namespace

class TestJapanese : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Installed by the project's setup script: a missing catalog is a fault of the machine.
    const QStringList missing = install_japanese(*qApp);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("Qt's Japanese catalogs not found: ") + missing.join(u' ')));
  }

  void qtsOwnTextsAreJapanese() {
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    // The file dialog as the windows open it: its own widgets, in Japanese.
    QFileDialog d(nullptr, QStringLiteral("グラフを保存するフォルダ"));
    d.setFileMode(QFileDialog::Directory);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* buttons = d.findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    auto* lookIn = d.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn != nullptr);
    QVERIFY2(!lookIn->text().contains(QStringLiteral("Look in")), qPrintable(lookIn->text()));
    d.grab().save(QStringLiteral("/tmp/duzavuru-file-dialog.png"));
    // The replace question of a save dialog.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
             QStringLiteral("%1 は既に存在します。\n置き換えますか?"));
  }

  void reasonsAreJapanese_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("sentence");
    const auto row = [](const char* name, int e, const char* reason) {
      QTest::newRow(name) << e
                          << QStringLiteral("ファイル /x/a.csv を書き込めませんでした（%1）。").arg(QString::fromUtf8(reason));
    };
    row("EROFS", EROFS, "読み取り専用のファイルシステムです");
    row("ENOSPC", ENOSPC, "ディスクの空き容量が足りません");
    row("EACCES", EACCES, "書き込む権限がありません");
    row("EPERM", EPERM, "この操作は許可されていません");
    row("ENOENT", ENOENT, "フォルダまたはファイルが見つかりません");
    row("EISDIR", EISDIR, "同じ名前のフォルダがあります");
    row("EEXIST", EEXIST, "同じ名前のファイルがすでにあります");
    row("EDQUOT", EDQUOT, "ディスクの使用量の上限を超えています");
    row("EIO", EIO, "入出力エラーが起きました");
    row("ENAMETOOLONG", ENAMETOOLONG, "名前が長すぎます");
    // Any other: the system's own text.
    row("ELOOP", ELOOP, std::strerror(ELOOP));
  }
  void reasonsAreJapanese() {
    QFETCH(int, error);
    QFETCH(QString, sentence);
    const duz::WriteResult r{false, "cannot write /x/a.csv: " + std::string(std::strerror(error)), error};
    QCOMPARE(write_failure_text(r, QStringLiteral("/x/a.csv")), sentence);
  }

  void aFailureWithoutErrnoKeepsTheCoresText() {
    const duz::WriteResult r{false, "cannot write /dev/null: not a regular file", 0};
    QCOMPARE(write_failure_text(r, QStringLiteral("/dev/null")),
             QStringLiteral("ファイル /dev/null を書き込めませんでした（cannot write /dev/null: not a regular file）。"));
  }

  // A folder the system refuses (mode 0500; for root, who may write there, /sys): the message is
  // one Japanese sentence naming the folder and the system's reason.
  void aRefusedFolderIsToldInJapanese() {
    QTemporaryDir temp;
    const QString locked = temp.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const QString folder = refusal_of(locked) != 0 ? locked : QStringLiteral("/sys");
    const int refusal = refusal_of(folder);
    QVERIFY2(refusal == EACCES || refusal == EROFS, std::strerror(refusal));
    const QString reason =
        refusal == EACCES ? QStringLiteral("書き込む権限がありません") : QStringLiteral("読み取り専用のファイルシステムです");

    Program p;
    QSignalSpy done(&p.saver(), &SampleSaver::finished);
    QVERIFY(p.saver().save(SampleSaver::Format::Csv, folder));
    QVERIFY(done.wait(20000));
    QCOMPARE(p.errors, QStringList{QStringLiteral("フォルダ %1 に保存できませんでした（%2）。").arg(folder, reason)});
    // A single file: the GEDCOM line has no house to write here, the register has its file.
    p.errors.clear();
    SaveHooks hooks;
    const QString file = QDir(folder).filePath(QStringLiteral("kakochou.csv"));
    hooks.chooseFile = [&](QWidget*, const QString&, const QString&) { return file; };
    hooks.showError = [&](QWidget*, const QString& text) { p.errors << text; };
    QVERIFY(!save_through_dialog(p.w.form2, hooks, QStringLiteral("過去帳CSV保存"), QStringLiteral("kakochou.csv"),
                                 [&](const std::filesystem::path& f) { return duz::write_whole_file(f, "x\r\n"); }));
    QCOMPARE(p.errors, QStringList{QStringLiteral("ファイル %1 を書き込めませんでした（%2）。").arg(file, reason)});
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The CSV pair over a folder that has one of its files: asked first, and a "no" keeps the file.
  void theCsvPairAsksBeforeReplacing() {
    Program p;
    QTemporaryDir dir;
    for (const QString& present : {QStringLiteral("persons.csv"), QStringLiteral("houses.csv")}) {
      QTemporaryDir folder;
      QFile old(QDir(folder.path()).filePath(present));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old\n");
      old.close();

      QString question;
      bool asked = false;
      choose_folder(folder.path());
      answer_next<QMessageBox>(
          [&](QMessageBox& box) {
            question = box.text();
            box.grab().save(QStringLiteral("/tmp/duzavuru-replace-pair.png"));
            box.button(QMessageBox::No)->click();
          },
          &asked);
      p.saver().chooseAndSave(SampleSaver::Format::Csv);
      QVERIFY2(asked, qPrintable(present));
      QCOMPARE(question, QStringLiteral("フォルダ %1 には %2 がすでにあります。\n置き換えますか？")
                             .arg(QDir::toNativeSeparators(folder.path()), present));
      QCOMPARE(p.saver().progressDialog()->isVisible(), false);
      QFile kept(QDir(folder.path()).filePath(present));
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), QByteArray("old\n"));

      // Yes: the pair is written over it.
      answer_next<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, &asked);
      asked = false;
      QVERIFY(p.saver().mayReplaceCsvPair(folder.path()));
      QVERIFY(asked);
    }
    // An empty folder is not asked about.
    bool asked = false;
    answer_next<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, &asked);
    QVERIFY(p.saver().mayReplaceCsvPair(dir.path()));
    QTest::qWait(100);
    QVERIFY(!asked);
    QApplication::closeAllWindows();
  }

  // Each finished save says so in the main window's status bar: the CSV pair, the register's CSV
  // from its own window and the statistics' pictures.
  void aFinishedSaveIsToldInTheStatusBar() {
    Program p;
    QTemporaryDir dir;
    QSignalSpy done(&p.saver(), &SampleSaver::finished);
    QVERIFY(p.saver().save(SampleSaver::Format::Csv, dir.path()));
    QVERIFY(done.wait(20000));
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(p.status(), QStringLiteral("保存しました: %1 の persons.csv と houses.csv").arg(dir.path()));

    SaveHooks hooks;
    const QString file = dir.filePath(QStringLiteral("kakochou.csv"));
    hooks.chooseFile = [&](QWidget*, const QString&, const QString&) { return file; };
    hooks.showError = [&](QWidget*, const QString& text) { p.errors << text; };
    QVERIFY(save_through_dialog(p.w.form2, hooks, QStringLiteral("過去帳CSV保存"), QStringLiteral("kakochou.csv"),
                                [&](const std::filesystem::path& f) { return duz::write_whole_file(f, "x\r\n"); }));
    QCOMPARE(p.status(), QStringLiteral("保存しました: %1").arg(file));

    StatisticsWindow stats(p.w.form1.get());
    stats.showSample(*p.store);
    stats.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stats));
    QTemporaryDir pictures;
    choose_folder(pictures.path());
    stats.SaveButton->click();
    QCOMPARE(p.status(), QStringLiteral("保存しました: %1 のグラフ 4 枚（PNG）").arg(pictures.path()));
    QVERIFY(QFile::exists(QDir(pictures.path()).filePath(QString::fromLatin1(StatisticsWindow::kChartFiles[0]))));
  }
};

QTEST_MAIN(TestJapanese)
#include "tst_japanese.moc"
