#include "views/main/settings_dialog.h"

#include <QFrame>
#include <QLabel>

#include "population/settings.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"

namespace duz::views {

namespace {

// One label–box row of a column: the box's top edge, the setting it holds, a unit after the box
// and a smaller caption above the label.
struct Row {
  int y;
  duz::Box box;
  const char* unit;
  const char* subCaption;
};

constexpr int kLeftBoxX = 172;
constexpr int kRightBoxX = 367;
constexpr int kBoxW = 31;
constexpr int kBoxH = 21;
// Pixels given back to the text on each side of a box from the line edit's fixed inner margin.
constexpr int kTextMarginGain = 2;

constexpr Row kLeftColumn[] = {
    {11, duz::Box::ChildBlessPct, "％", nullptr},
    {42, duz::Box::AvgChildrenOld, nullptr, "昭和20年（戦前）まえ"},
    {73, duz::Box::AvgChildrenModern, nullptr, "近代(昭和30年以降)"},
    {104, duz::Box::ChildSurvivalOldPct, "％", nullptr},
    {135, duz::Box::ChildSurvivalModernPct, "％", "近代(昭和30年以降)"},
    {166, duz::Box::HeirSonPct, nullptr, nullptr},
    {197, duz::Box::HeirDaughterPct, nullptr, nullptr},
    {238, duz::Box::SurnameLimit, nullptr, nullptr},
};

constexpr Row kRightColumn[] = {
    {11, duz::Box::MarriagePct, "％", nullptr},
    {42, duz::Box::RemarryChance, nullptr, nullptr},
    {73, duz::Box::MaxRemarriages, nullptr, nullptr},
    {104, duz::Box::MaleRemarryPct, "％", nullptr},
    {135, duz::Box::FemaleRemarryPct, "％", nullptr},
    {166, duz::Box::AdoptSonPct, nullptr, "（跡取りがいなくなった場合）"},
    {197, duz::Box::AdoptDaughterPct, nullptr, "（跡取りがいなくなった場合）"},
};

}  // namespace

TForm3::TForm3(std::int32_t surnameAvailable, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("詳細設定"));
  setModal(false);
  setFont(dialog_font(11));
  setFixedSize(446, 281);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 446, 281);

  const duz::BoxTexts initial = duz::initial_box_texts(surnameAvailable);
  const QFont small = dialog_font(9);

  auto addColumn = [&](const auto& rows, int boxX, int labelX) {
    const int labelW = boxX - 4 - labelX;
    for (const Row& row : rows) {
      const duz::BoxSpec& def = duz::spec_of(row.box);
      auto* edit = new QLineEdit(Panel1);
      edit->setObjectName(QString::fromUtf8(def.box));
      edit->setGeometry(boxX, row.y, kBoxW, kBoxH);
      // The boxes are as narrow as designed; the style's frame and margins would leave too little
      // room for a four-digit value such as the surname count "1000".
      edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(mid); padding: 0px; }"));
      edit->setTextMargins(-kTextMarginGain, 0, -kTextMarginGain, 0);
      edit->setText(QString::fromStdString(initial[static_cast<std::size_t>(row.box)]));
      boxes_.insert(edit->objectName(), edit);

      QLabel* label =
          make_label(Panel1, nullptr, def.caption, {labelX, row.y, labelW, kBoxH}, Qt::AlignRight | Qt::AlignVCenter);
      label->setBuddy(edit);

      if (row.unit) {
        make_label(Panel1, nullptr, row.unit, {boxX + kBoxW + 3, row.y, 16, kBoxH}, Qt::AlignLeft | Qt::AlignVCenter);
      }
      if (row.subCaption) {
        make_label(Panel1, nullptr, row.subCaption, {labelX, row.y - 9, labelW, 11}, Qt::AlignRight | Qt::AlignVCenter)
            ->setFont(small);
      }
    }
  };
  addColumn(kLeftColumn, kLeftBoxX, 4);
  addColumn(kRightColumn, kRightBoxX, kLeftBoxX + kBoxW + 3 + 16 + 2);
}

}  // namespace duz::views
