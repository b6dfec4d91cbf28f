// The detail-settings dialog: fifteen parameter boxes of a run, shown modelessly by the main
// window; closing it only hides it, and what is typed takes effect at the next run.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <QDialog>
#include <QHash>
#include <QLineEdit>

#include <cstdint>

namespace duz::views {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  // surnameAvailable: the number of surnames the main window loaded, written into Edit1.
  explicit TForm3(std::int32_t surnameAvailable, QWidget* parent = nullptr);

  // The box with the given control name (Edit1, Edit3 … Edit16); null for any other name.
  QLineEdit* box(const QString& name) const { return boxes_.value(name, nullptr); }

  QWidget* Panel1;

 private:
  QHash<QString, QLineEdit*> boxes_;
};

}  // namespace duz::views
