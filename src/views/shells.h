// The windows that the program creates hidden at start and that no command of the main window
// opens yet: the house record window. It has its caption and its designed client size; its
// contents are built where it is used.
#pragma once

#include <QWidget>

namespace duz::views {

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
};

}  // namespace duz::views
