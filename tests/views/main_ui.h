// The main window's controls as a test reaches them: by their names in the window's design.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "views/grid/string_grid.h"

namespace duz::test {

// Searches the whole tree below root for a control with this object name and type T; the right
// name on another type counts as missing. qFatal ends the test program, so callers never get a
// null pointer.
template <class T>
T* named(const QWidget& root, const char* name) {
  T* w = root.findChild<T*>(QString::fromUtf8(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// Looks up every control at construction, so one that is missing stops even a test that does not
// use it. The window owns the controls: the pointers hold only while it lives. A control renamed
// in the design needs its string changed here too.
struct MainUi {
  explicit MainUi(const QWidget& f)
      : TopPanel(named<QWidget>(f, "TopPanel")),
        ListPanel(named<QWidget>(f, "ListPanel")),
        MemberPanel(named<QWidget>(f, "MemberPanel")),
        BottomPanel(named<QWidget>(f, "BottomPanel")),
        Button6(named<QPushButton>(f, "Button6")),
        sousinn_cad(named<QPushButton>(f, "sousinn_cad")),
        syousai(named<QPushButton>(f, "syousai")),
        Button1(named<QPushButton>(f, "Button1")),
        Button5(named<QPushButton>(f, "Button5")),
        Button3(named<QPushButton>(f, "Button3")),
        bunnke_zu(named<QPushButton>(f, "bunnke_zu")),
        kakochou(named<QPushButton>(f, "kakochou")),
        Edit5(named<QLineEdit>(f, "Edit5")),
        Edit7(named<QLineEdit>(f, "Edit7")),
        ComboBox1(named<QComboBox>(f, "ComboBox1")),
        Label7(named<QLabel>(f, "Label7")),
        Label11(named<QLabel>(f, "Label11")),
        StringGrid2(named<duz::views::StringGrid>(f, "StringGrid2")),
        Label5(named<QLabel>(f, "Label5")),
        StringGrid1(named<duz::views::StringGrid>(f, "StringGrid1")),
        Edit1(named<QLineEdit>(f, "Edit1")),
        Edit2(named<QLineEdit>(f, "Edit2")),
        Button4(named<QPushButton>(f, "Button4")),
        jyuusyo1(named<QLineEdit>(f, "jyuusyo1")),
        Edit3(named<QLineEdit>(f, "Edit3")),
        StatusBar1(named<QStatusBar>(f, "StatusBar1")),
        StatusBar2(named<QStatusBar>(f, "StatusBar2")),
        ProgressBar1(named<QProgressBar>(f, "ProgressBar1")),
        ProgressBar2(named<QProgressBar>(f, "ProgressBar2")) {}

  // Looked up as plain QWidget, so the panels may be of any widget class.
  QWidget* TopPanel;
  QWidget* ListPanel;
  QWidget* MemberPanel;
  QWidget* BottomPanel;
  QPushButton* Button6;
  QPushButton* sousinn_cad;
  QPushButton* syousai;
  QPushButton* Button1;
  QPushButton* Button5;
  QPushButton* Button3;
  QPushButton* bunnke_zu;
  QPushButton* kakochou;
  QLineEdit* Edit5;
  QLineEdit* Edit7;
  QComboBox* ComboBox1;
  QLabel* Label7;
  QLabel* Label11;
  duz::views::StringGrid* StringGrid2;
  QLabel* Label5;
  duz::views::StringGrid* StringGrid1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button4;
  QLineEdit* jyuusyo1;
  QLineEdit* Edit3;
  QStatusBar* StatusBar1;
  QStatusBar* StatusBar2;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
};

// Each call searches the window again, so it can be used within a single expression, as in
// ui(f()).Edit1->setText(...). The overload for TForm5 in popup_ui.h is the closer match for the
// popup and wins there.
inline MainUi ui(const QWidget& f) { return MainUi(f); }

}  // namespace duz::test
