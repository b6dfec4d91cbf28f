// The windows that the program creates hidden at start and that no command of the main window
// opens yet: the death register and the branch-house chart. Each has its caption and its
// designed client size; their contents are built where they are used.
#pragma once

#include <QWidget>

namespace duz::views {

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
};

class Tform_bunnke : public QWidget {
  Q_OBJECT
 public:
  explicit Tform_bunnke(QWidget* parent = nullptr);
};

}  // namespace duz::views
