// A started program for the window tests: its store of the given capacities, a fixed clock and
// seed, and the windows, with any error the program would show failing the test.
#pragma once

#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <memory>

#include "main_ui.h"
#include "platform/clock.h"
#include "store_fixture.h"
#include "views/main/main_window.h"

namespace duz::test {

struct TestProgram {
  StorePtr store;
  duz::FixedClock clock;
  duz::views::AppWindows w;

  TestProgram(int32_t persons, int32_t houses, duz::TDateTime now, uint64_t seed)
      : store(new_store(persons, houses)), clock(now, seed) {
    duz::views::StartOptions o;
    o.dictDir = QStringLiteral(DUZ_DICT_DIR);
    o.showError = [](const QString&, const QString& text) { QFAIL(qPrintable(text)); };
    w = duz::views::create_windows(*store, clock, o);
  }
  duz::views::TForm1& f() { return *w.form1; }
  duz::Sample sample() const { return *store; }
  // The main window's founding houses and start year, typed as a user types them.
  void settings(const char* founders, const char* startYear) {
    ui(f()).Edit1->setText(QString::fromUtf8(founders));
    ui(f()).Edit2->setText(QString::fromUtf8(startYear));
  }
};

}  // namespace duz::test
