// The progress popup's controls as a test reaches them: by their names in the window's design.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "main_ui.h"
#include "views/main/progress_popup.h"

namespace duz::test {

struct PopupUi {
  explicit PopupUi(const duz::views::TForm5& p)
      : Panel1(named<QFrame>(p, "Panel1")),
        Button1(named<QPushButton>(p, "Button1")),
        Button2(named<QPushButton>(p, "Button2")),
        Label1(named<QLabel>(p, "Label1")),
        Label7(named<QLabel>(p, "Label7")),
        Label2(named<QLabel>(p, "Label2")),
        Label11(named<QLabel>(p, "Label11")) {}

  QFrame* Panel1;
  QPushButton* Button1;  // stop
  QPushButton* Button2;  // pause, and resume while paused
  QLabel* Label1;
  QLabel* Label7;   // houses made
  QLabel* Label2;
  QLabel* Label11;  // persons made
};

inline PopupUi ui(const duz::views::TForm5& p) { return PopupUi(p); }

}  // namespace duz::test
