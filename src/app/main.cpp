// The program: one store, the system clock, the windows in their order; only the main window is
// shown, and the program ends when it closes.
#include <QApplication>

#include <cstdio>
#include <memory>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "population/store_ptr.h"
#include "views/main/main_window.h"
#include "views/messages/messages.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Japanese whatever the system's locale: the program's users are Japanese.
  for (const QString& missing : duz::views::install_japanese(app))
    std::fprintf(stderr, "duzavuru: Qt's Japanese catalog %s not found; its dialogs stay in English\n",
                 qPrintable(missing));
  duz::remove_temporaries_on_signals("duzavuru");
  const duz::StorePtr store = duz::new_store();
  duz::SystemClock clock;
  duz::views::AppWindows windows = duz::views::create_windows(*store, clock);
  windows.form1->show();
  return app.exec();
}
