#include "views/messages/messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStatusBar>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace duz::views {

QStringList install_japanese(QCoreApplication& app) {
  // A desktop's own file dialog (GTK's, or a portal's, through a platform theme) would follow the
  // desktop's language and ignore Qt's catalogs: Qt's own dialogs are used everywhere.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList missing;
  // qtbase holds the texts of every Qt dialog and control the windows use; Qt Charts draws only
  // the program's own texts.
  for (const QString& catalog : {QStringLiteral("qtbase")}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(japanese, catalog, QStringLiteral("_"), dir)) {
      QCoreApplication::installTranslator(translator);
    } else {
      delete translator;
      missing << catalog;
    }
  }
  return missing;
}

QString system_reason(int err) {
  switch (err) {
    case EROFS: return QStringLiteral("読み取り専用のファイルシステムです");
    case ENOSPC: return QStringLiteral("ディスクの空き容量が足りません");
    case EACCES: return QStringLiteral("書き込む権限がありません");
    case EPERM: return QStringLiteral("この操作は許可されていません");
    case ENOENT: return QStringLiteral("フォルダまたはファイルが見つかりません");
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります");
    case EEXIST: return QStringLiteral("同じ名前のファイルがすでにあります");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限を超えています");
    case EIO: return QStringLiteral("入出力エラーが起きました");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    default: return QString::fromLocal8Bit(std::strerror(err));
  }
}

QString write_failure_text(const duz::WriteResult& result, const QString& target, Written written) {
  const QString reason = result.error != 0 ? system_reason(result.error) : QString::fromStdString(result.message);
  return written == Written::folder ? QStringLiteral("フォルダ %1 に保存できませんでした（%2）。").arg(target, reason)
                                    : QStringLiteral("ファイル %1 を書き込めませんでした（%2）。").arg(target, reason);
}

void show_saved(QWidget* from, const QString& what) {
  QWidget* main = from;
  while (main != nullptr && main->parentWidget() != nullptr) main = main->parentWidget();
  if (main == nullptr) return;
  // The main window's message bar (the other one holds the counts).
  if (auto* bar = main->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))) {
    bar->showMessage(QStringLiteral("保存しました: %1").arg(what));
  }
}

}  // namespace duz::views
