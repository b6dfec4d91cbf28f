#include "views/shells.h"

#include "views/fonts.h"

namespace duz::views {

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("サンプルデータによる過去帳例"));
  setFont(dialog_font(11));
  resize(1014, 730);
}

Tform_bunnke::Tform_bunnke(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("form_bunnke"));
  setWindowTitle(QStringLiteral("form_bunnke"));
  setFont(dialog_font(11));
  resize(1136, 692);
}

}  // namespace duz::views
