#include "views/house_record/house_record_window.h"

#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "generation/texts.h"
#include "platform/sjis.h"
#include "population/sample.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/text_fit.h"
#include "views/grid/window_placement.h"
#include "views/main/sample_state.h"

namespace duz::views {

namespace {

// Designed column widths of the record grid (the others have the default of 100): the least each
// column gets, widened to the widest text the column can show in the window's font.
constexpr int kDefaultWidth = 100;
constexpr std::pair<int, int> kWidths[] = {{0, 30}, {2, 30}, {7, 30}, {4, 300}};
constexpr const char* kHeadings[TForm4::kColumns] = {"No",     "名前", "性別", "続柄",   "備考",     "誕生日",
                                                     "死亡日", "享年", "戒名", "結婚年", "結婚年齢", ""};

// Remarks of persons who left the house, hidden while only the family is listed.
const std::array<const std::string*, 6>& left_the_house() {
  static const std::array<const std::string*, 6> words{&words::kBranch,     &words::kMarriedOut,  &words::kService,
                                                       &words::kIndependent, &words::kDivorced, &words::kAdoptedOut};
  return words;
}

// The remark of a person whose whereabouts are unknown: nothing of the death is told.
const std::string& missing_remark() {
  static const std::string text = sj("行方知らず");
  return text;
}

// Texts that tell of a person who came from or went to another house, and the colour of the line
// under a cell that holds one, in drawing order: the last drawn lies on top.
struct Underline {
  const char16_t* marker;
  QColor colour;
};
const std::array<Underline, 4>& underlines() {
  static const std::array<Underline, 4> lines{{{u"嫁に来た", QColor(128, 0, 128)},
                                               {u"で養子に入る", QColor(192, 192, 192)},
                                               {u"妻となる", QColor(255, 0, 0)},
                                               {u"夫になる", QColor(0, 128, 0)}}};
  return lines;
}

// The age column: the years lived so far of a person whose death lies in the hidden future, and
// the age at death (at divorce, for a divorce record).
QString age_so_far_text(int32_t years) { return QStringLiteral("--") + QString::number(years) + QStringLiteral("--"); }
QString death_age_text(int32_t age, bool divorced) {
  return divorced ? QStringLiteral("(離婚時) ") + QString::number(age) : QString::number(age);
}

// The widest text the record grid can show in column col, as drawn with fm; empty for a column
// that keeps its designed width. Ages have at most three digits; relations and posthumous names
// at most the double-byte characters of their fields.
QString widest_record_text(int col, const QFontMetrics& fm) {
  switch (col) {
    case 3:
      return widest_full_width(fm, static_cast<qsizetype>(decltype(TDateRec2::relation)::capacity / 2));
    case 7: {
      QStringList ages;
      for (int32_t digit = 1; digit <= 9; ++digit) {
        ages << age_so_far_text(digit * 111) << death_age_text(digit * 111, true);
      }
      return widest_text(fm, ages);
    }
    case 8:
      return widest_full_width(fm, static_cast<qsizetype>(decltype(TDateRec2::kaimyou)::capacity / 2));
    default:
      return {};
  }
}

QString qs(std::string_view sjis) { return QString::fromStdString(utf8(sjis)); }
QString date_text(TDateTime t) { return QString::fromStdString(short_date(t)); }

// The given name of a repeat record: the spouse's relation reads "<name>の<n>番目の妻" (or 夫).
// A text without "の" names nobody.
QString name_from_relation(const TDateRec2& spouse) {
  const QString relation = qs(spouse.relation);
  const qsizetype no = relation.indexOf(u'の');
  return no < 0 ? QString() : relation.left(no);
}

// The texts of one record row for person k, whose generation block starts at s. `now` is the
// present the row is told up to; `detail` is the person detail's composition, which names repeat
// records. The full listing and the detail share everything else.
std::array<QString, TForm4::kColumns> compose_row(const Sample& st, int32_t k, int32_t s, TDateTime now,
                                                  bool future_hidden, bool detail) {
  const TDateRec2& p = st.Persons[k];
  std::array<QString, TForm4::kColumns> c;
  c[0] = QString::number(k);
  c[11] = QString::number(p.house);

  if (future_hidden && now < p.birth) return c;  // not born yet: nothing but where the record is

  const bool divorced = p.remark == words::kDivorced;
  if (detail && p.name == words::kRepeatName) {
    const int32_t spouse = p.sex == Sex::male ? k + 1 : k - 1;
    if (spouse >= 0 && spouse <= st.person_capacity()) c[1] = name_from_relation(st.Persons[spouse]);
  } else {
    c[1] = qs(p.name);
  }
  c[2] = qs(sex_text(p.sex));
  c[3] = qs(p.relation);
  c[4] = qs(p.remark);
  c[5] = date_text(p.birth);
  c[6] = divorced ? QStringLiteral("(離婚日) ") + date_text(p.death) : date_text(p.death);
  if (future_hidden && now < p.death) {
    c[7] = age_so_far_text(year_of(now) - year_of(p.birth));
  } else {
    c[7] = death_age_text(p.death_age, divorced);
  }
  c[8] = qs(p.kaimyou);
  if (k <= s + 1) {
    c[9] = date_text(p.married);
    c[10] = QString::number(p.marriage_age);
  } else {
    const TDateRec2& father = st.Persons[s];
    const TDateRec2& mother = st.Persons[s + 1];
    const int32_t birth_year = year_of(p.birth);
    c[9] = QStringLiteral("父 (") + QString::number(birth_year - year_of(father.married) + father.marriage_age) + u')';
    c[10] = QStringLiteral("母 (") + QString::number(birth_year - year_of(mother.married) + mother.marriage_age) + u')';
  }

  if (future_hidden && now < p.death) c[6] = c[8] = QStringLiteral("--");
  if (future_hidden && now < p.married) c[9] = c[10] = QStringLiteral("--");
  if (p.remark == missing_remark()) c[6] = c[7] = c[8] = QStringLiteral("--");
  return c;
}

}  // namespace

TForm4::TForm4(const duz::Sample& sample, duz::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), sample_(sample), clock_(clock) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  setFont(dialog_font(12));
  resize(1105, 584);
  manage_secondary_window(*this);

  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  TopPanel->setFixedHeight(48);
  Button1 = make_button(TopPanel, "Button1", "未来予想", {8, 12, 75, 25});
  Button2 = make_button(TopPanel, "Button2", "男のみ", {96, 12, 75, 25});
  Button3 = make_button(TopPanel, "Button3", "女のみ", {176, 12, 75, 25});
  Button4 = make_button(TopPanel, "Button4", "両方", {256, 12, 75, 25});
  Button5 = make_button(TopPanel, "Button5", "家族のみ", {344, 12, 75, 25});
  Label1 = make_label(TopPanel, "Label1", "知力", {448, 5, 48, 18}, Qt::AlignCenter);
  Label2 = make_label(TopPanel, "Label2", "財力", {504, 5, 48, 18}, Qt::AlignCenter);
  Label3 = make_label(TopPanel, "Label3", "腕力", {560, 5, 48, 18}, Qt::AlignCenter);
  Label101 = make_label(TopPanel, "Label101", "0000", {448, 24, 48, 18}, Qt::AlignCenter);
  Label102 = make_label(TopPanel, "Label102", "0000", {504, 24, 48, 18}, Qt::AlignCenter);
  Label103 = make_label(TopPanel, "Label103", "0000", {560, 24, 48, 18}, Qt::AlignCenter);
  All = make_button(TopPanel, "All", "All", {632, 12, 75, 25});

  StringGrid1 = new StringGrid(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TopPanel);
  layout->addWidget(StringGrid1, 1);

  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm4::Button5Click);
  connect(All, &QPushButton::clicked, this, &TForm4::AllClick);

  FormCreate();
}

void TForm4::FormCreate() {
  StringGrid& g = *StringGrid1;
  g.setColCount(kColumns);
  g.setRowCount(kInitialRows);
  g.setFixedCols(0);
  g.setFixedRows(1);
  g.setDefaultColWidth(kDefaultWidth);
  for (const auto& [col, width] : kWidths) g.setColWidth(col, width);
  const QFontMetrics metrics = g.fontMetrics();
  for (int col = 0; col < kColumns; ++col) {
    const QString widest = widest_record_text(col, metrics);
    if (!widest.isEmpty()) g.setColWidth(col, fitted_width(metrics, widest, g.colWidth(col)));
  }
  // The user may still widen or narrow them.
  g.setColSizing(true);
  for (int col = 0; col < kColumns; ++col) g.setCell(col, 0, QString::fromUtf8(kHeadings[col]));
  g.setDrawCellHook([this](QPainter& p, const QRect& rect, int col, int row, const CellState&) {
    StringGrid1DrawCell(p, rect, col, row);
  });
  FutureHidden = true;
  ShowMale = true;
  ShowFemale = true;
  FamilyOnly = false;
}

void TForm4::followSample(const SampleState& state) {
  follow_sample(
      state, this,
      [this] {
        StringGrid1->beginUpdate();
        finishRows(1, false);
        for (QLabel* score : {Label101, Label102, Label103}) score->setText(QStringLiteral("--"));
        TopPanel->setEnabled(false);
        setWindowTitle(QStringLiteral("Form4　作成中"));
      },
      [this] {
        TopPanel->setEnabled(true);
        setWindowTitle(QStringLiteral("Form4"));
        if (isVisible()) AllClick();
      });
}

void TForm4::setSelectedHouse(std::function<int32_t()> source) { selectedHouse_ = std::move(source); }

void TForm4::setScores(int32_t intellect, int32_t wealth, int32_t strength) {
  Label101->setText(QString::number(intellect));
  Label102->setText(QString::number(wealth));
  Label103->setText(QString::number(strength));
}

void TForm4::AllClick() { All_disp(selectedHouse_ ? selectedHouse_() : 0); }

void TForm4::writeRow(int q, int32_t k, int32_t s, duz::TDateTime now, bool detail) {
  const auto cols = compose_row(sample_, k, s, now, FutureHidden, detail);
  for (int col = 0; col < kColumns; ++col) StringGrid1->setCell(col, q, cols[static_cast<std::size_t>(col)]);
}

void TForm4::finishRows(int q, bool fixHeading) {
  StringGrid1->setRowCount(q);
  if (fixHeading && q > 2) StringGrid1->setFixedRows(1);
  StringGrid1->endUpdate();
}

void TForm4::All_disp(int32_t house) {
  const duz::TDateTime now = clock_.now();
  StringGrid1->beginUpdate();
  int q = 1;
  if (house >= 1 && house <= sample_.HouseCount) {
    const duz::HouseBlocks blocks = sample_.blocks_of(house);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const auto [s, e] = blocks[b];
      for (int32_t k = s; k <= e; ++k) {
        const duz::TDateRec2& p = sample_.Persons[k];
        if (FamilyOnly && p.went_to > 0) continue;
        if (p.remark == words::kHeir) continue;  // the heir is listed at the head of the next block
        if (p.name == words::kRepeatName) continue;
        if (p.sex == duz::Sex::male && !ShowMale) continue;
        if (p.sex == duz::Sex::female && !ShowFemale) continue;
        if (FamilyOnly) {
          bool left = false;
          for (const std::string* w : left_the_house()) left = left || p.remark == *w;
          if (left) continue;
        }
        writeRow(q++, k, s, now, false);
      }
    }
  }
  finishRows(q, true);
}

void TForm4::showBlock(int32_t /*house*/, int32_t first, int32_t last) {
  StringGrid1->beginUpdate();
  int q = 1;
  // Only records in use: a block that a caller got wrong shows nothing rather than other memory.
  if (first >= 1 && last < sample_.PersonCount) {
    for (int32_t k = first; k <= last; ++k) {
      const duz::TDateRec2& p = sample_.Persons[k];
      if ((p.sex == duz::Sex::male && ShowMale) || (p.sex == duz::Sex::female && ShowFemale)) {
        writeRow(q++, k, first, sample_.Today, true);
      }
    }
  }
  finishRows(q, false);
}

void TForm4::Button1Click() {
  FutureHidden = !FutureHidden;
  AllClick();
}

void TForm4::Button2Click() {
  ShowFemale = !ShowFemale;
  ShowMale = true;
  if (ShowFemale) Button4->setFocus();
  AllClick();
}

void TForm4::Button3Click() {
  ShowMale = !ShowMale;
  ShowFemale = true;
  if (ShowMale) Button4->setFocus();
  AllClick();
}

void TForm4::Button4Click() {
  ShowMale = true;
  ShowFemale = true;
  AllClick();
}

void TForm4::Button5Click() {
  FamilyOnly = !FamilyOnly;
  Button5->setText(FamilyOnly ? QStringLiteral("家族外も") : QStringLiteral("家族のみ"));
  AllClick();
}

void TForm4::StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row) {
  const QString text = StringGrid1->cell(col, row);
  if (text.isEmpty()) return;
  // A line of 2 pixels whose lower row lies 2 pixels above the cell's bottom edge.
  const int y = rect.top() + rect.height() - 2;
  for (const Underline& u : underlines()) {
    if (text.contains(QStringView(u.marker))) p.fillRect(QRect(rect.left(), y - 1, rect.width(), 2), u.colour);
  }
}

}  // namespace duz::views
