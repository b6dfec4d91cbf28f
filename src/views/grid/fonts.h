// The faces the windows were designed with, each followed by the installed IPA faces that stand
// in for it when it is missing.
#pragma once

#include <QFont>
#include <QStringList>

namespace duz::views {

// The main window's proportional gothic face.
inline QFont gothic_font(int pixels, bool bold = false) {
  QFont f;
  f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The dialogs' face.
inline QFont dialog_font(int pixels) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  f.setPixelSize(pixels);
  return f;
}

}  // namespace duz::views

namespace duz::views {

// A vertical-writing face of the designs ("@" and the face's name): the face itself, then the
// installed Mincho faces, whose upright characters suit writing top to bottom. The text is laid
// out vertically by draw_vertical_text, so the face's own vertical form is not needed.
inline QFont vertical_font(const QString& designed, int pixels) {
  QFont f;
  QString face = designed;
  if (face.startsWith(QLatin1Char('@'))) face.remove(0, 1);
  f.setFamilies({face, QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho")});
  f.setPixelSize(pixels);
  return f;
}

}  // namespace duz::views
