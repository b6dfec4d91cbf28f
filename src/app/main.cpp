// The program: one store, the system clock, the windows in their order; only the main window is
// shown, and the program ends when it closes.
#include <QApplication>

#include <memory>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "population/store.h"
#include "views/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  duz::remove_temporaries_on_signals("duzavuru");
  auto store = std::make_unique<duz::Store>();
  duz::SystemClock clock;
  duz::views::AppWindows windows = duz::views::create_windows(*store, clock);
  windows.form1->show();
  return app.exec();
}
