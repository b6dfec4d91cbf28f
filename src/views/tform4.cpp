/*
 * Shows three scores above one grid shared by two displays, a house's first person index and a
 * block's run of indices, each clearing what the other left. AllClick gets its house from the
 * callback stored by setSelectedHouse and passes it to All_disp.
 */
#include "views/tform4.h"

#include <QVBoxLayout>

#include "views/fonts.h"

namespace duz::views {

TForm4::TForm4(duz::Store& store, duz::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), clock_(clock) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  setFont(dialog_font(11));
  resize(1105, 584);
  auto* column = new QVBoxLayout(this);
  Label101 = new QLabel(QStringLiteral("0000"), this);
  Label102 = new QLabel(QStringLiteral("0000"), this);
  Label103 = new QLabel(QStringLiteral("0000"), this);
  StringGrid1 = new StringGrid(this);
  for (QWidget* w : std::initializer_list<QWidget*>{Label101, Label102, Label103, StringGrid1}) column->addWidget(w);
}

void TForm4::setSelectedHouse(std::function<int32_t()> source) { selectedHouse_ = std::move(source); }

void TForm4::All_disp(int32_t house) {
  StringGrid1->clearCells();
  StringGrid1->setRowCount(2);
  // Houses count from 1, so 0 (none selected) or an index past HouseCount leaves the grid cleared.
  if (house < 1 || house > store_.HouseCount) return;
  const duz::TDateRec& h = store_.Houses[static_cast<std::size_t>(house)];
  if (!h.block_starts.empty()) StringGrid1->setCell(0, 1, QString::number(h.block_starts[0]));
}

void TForm4::AllClick() {
  // Calling an empty std::function would throw.
  if (selectedHouse_) All_disp(selectedHouse_());
}

void TForm4::setScores(int32_t intellect, int32_t wealth, int32_t strength) {
  Label101->setText(QString::number(intellect));
  Label102->setText(QString::number(wealth));
  Label103->setText(QString::number(strength));
}

void TForm4::showBlock(int32_t /*house*/, int32_t first, int32_t last) {
  StringGrid1->clearCells();
  int q = 1;
  for (int32_t k = first; k <= last; ++k) StringGrid1->setCell(0, q++, QString::number(k));
  // q is one past the last filled row: persons 5 to 7 fill rows 1 to 3 and give 4 rows; first
  // above last gives 1.
  StringGrid1->setRowCount(q);
}

}  // namespace duz::views
