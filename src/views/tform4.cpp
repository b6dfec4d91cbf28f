#include "views/tform4.h"

#include "views/fonts.h"

namespace duz::views {

TForm4::TForm4(duz::Store& store, duz::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), clock_(clock) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  setFont(dialog_font(11));
  resize(1105, 584);
}

void TForm4::setSelectedHouse(std::function<int32_t()> source) { selectedHouse_ = std::move(source); }

void TForm4::All_disp(int32_t house) {
  shownHouse_ = house;
  blockFirst_ = blockLast_ = 0;
}

void TForm4::AllClick() {
  if (selectedHouse_) All_disp(selectedHouse_());
}

void TForm4::setScores(int32_t intellect, int32_t wealth, int32_t strength) {
  intellect_ = intellect;
  wealth_ = wealth;
  strength_ = strength;
}

void TForm4::showBlock(int32_t house, int32_t first, int32_t last) {
  shownHouse_ = house;
  blockFirst_ = first;
  blockLast_ = last;
}

}  // namespace duz::views
