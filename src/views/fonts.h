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
