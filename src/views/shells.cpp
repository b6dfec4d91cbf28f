/*
 * Sets up the Form4 top-level window: its name, caption, font and starting size.
 */
#include "views/shells.h"

#include "views/fonts.h"

namespace duz::views {

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  setFont(dialog_font(11));
  resize(1105, 584);
}

}  // namespace duz::views
