// The push buttons and labels the designed windows are made of. Each control carries the name of
// its design (the object name the window's tests find it by); a caption nobody looks up may have
// none (nullptr). A control is either placed where the design puts it (a geometry) or given the
// design's size for a layout to place.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>

namespace duz::views {

// A button with the hand cursor over it, as on every button of the designs.
inline QPushButton* make_button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

inline QPushButton* make_button(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
  QPushButton* b = make_button(parent, name, text);
  b->setGeometry(geometry);
  return b;
}

inline QPushButton* make_button(QWidget* parent, const char* name, const char* text, const QSize& size) {
  QPushButton* b = make_button(parent, name, text);
  b->setFixedSize(size);
  return b;
}

inline QLabel* make_label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (name) l->setObjectName(QString::fromUtf8(name));
  return l;
}

inline QLabel* make_label(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                          Qt::Alignment alignment) {
  QLabel* l = make_label(parent, name, text);
  l->setGeometry(geometry);
  l->setAlignment(alignment);
  return l;
}

}  // namespace duz::views
