// The words the windows show: Qt's own dialogs in Japanese, the core's write failures (English
// texts for the batch tool) turned into Japanese sentences, and the note that a save has finished.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QWidget;

namespace duz {
struct WriteResult;
}  // namespace duz

namespace duz::views {

// Installs Qt's Japanese catalogs in app, makes Japanese the default locale and has the dialogs
// drawn by Qt rather than by the desktop (whose own would ignore the catalogs). The program's users
// are Japanese: this is done whatever the system's locale is, so that a desktop set to English
// still shows 「キャンセル」 and 「ファイルの場所」 in the file dialogs. Returns the catalogs that were
// not found (empty when all were installed).
QStringList install_japanese(QCoreApplication& app);

// The system's reason for errno err as a Japanese phrase for inside brackets: the common reasons
// from a table, any other as the system's own text (strerror).
QString system_reason(int err);

// What was written when a write failed.
enum class Written { file, folder };

// The failure of a write to `target` (what the user chose: a file, or the folder of the CSV pair)
// as a sentence: 「ファイル X を書き込めませんでした（読み取り専用のファイルシステムです）。」, or for a
// folder 「フォルダ X に保存できませんでした（…）。」. A failure without an errno keeps the core's
// text as its reason.
QString write_failure_text(const duz::WriteResult& result, const QString& target, Written written = Written::file);

// Says in the main window's status bar that `what` has been saved (「保存しました: what」). from is
// any of the program's windows; the main window is the one that owns it.
void show_saved(QWidget* from, const QString& what);

}  // namespace duz::views
