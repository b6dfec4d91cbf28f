// The README's screenshots: scripts/screenshots.sh, run with the built program into a temporary
// folder, makes every picture, each the size of the one in docs/screens and showing a window
// rather than an empty or one-coloured surface.
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const char* const kScreens[] = {"main.png", "house_record.png", "branch_chart.png", "register.png", "statistics.png"};

}  // namespace

class TestScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void scriptMakesEveryWindowsPicture() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DUZ_SCREENS"), QStringLiteral(DUZ_BIN_DIR "/duzavuru-screens"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(DUZ_SOURCE_DIR "/scripts/screenshots.sh"), out.path()});
    QVERIFY(script.waitForFinished(180'000));
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             script.readAllStandardError().constData());

    for (const char* name : kScreens) {
      const QString file = QString::fromUtf8(name);
      QImage shot(out.filePath(file));
      QVERIFY2(!shot.isNull(), name);
      // The committed picture gives the window's size; a window that grew or shrank needs the
      // pictures made again (bash scripts/screenshots.sh).
      const QSize committed = QImageReader(QStringLiteral(DUZ_SOURCE_DIR "/docs/screens/") + file).size();
      QVERIFY2(committed.isValid(), name);
      QVERIFY2(shot.size() == committed, qPrintable(QStringLiteral("%1: %2×%3, docs/screens has %4×%5")
                                                        .arg(file)
                                                        .arg(shot.width())
                                                        .arg(shot.height())
                                                        .arg(committed.width())
                                                        .arg(committed.height())));
      // A window drawn: texts and lines in several colours, no colour covering nearly everything.
      shot = shot.convertToFormat(QImage::Format_RGB32);
      QHash<QRgb, qsizetype> colours;
      for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) ++colours[line[x]];
      }
      qsizetype most = 0;
      for (qsizetype n : colours) most = std::max(most, n);
      const qsizetype pixels = qsizetype{shot.width()} * shot.height();
      QVERIFY2(colours.size() >= 64, qPrintable(QStringLiteral("%1: %2 colours").arg(file).arg(colours.size())));
      QVERIFY2(most < pixels * 9 / 10,
               qPrintable(QStringLiteral("%1: one colour covers %2 of %3 pixels").arg(file).arg(most).arg(pixels)));
    }
  }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
