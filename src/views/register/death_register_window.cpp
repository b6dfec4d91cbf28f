/*
 * Fills a vertical grid from a register model whose person list is made by jobs of the sample
 * worker, not by the window itself. fillRegister() lists afresh and reorder() sorts a copy of the
 * list; both go through listInWorker(), whose finished job puts the persons in the model and calls
 * showFilled() to size the grid and release the buttons. stale_ means the model has yet to be
 * listed, and rewriting_ that listing must wait until the run stops. followSample() has to come
 * before the memorial window is first opened, because that window is given its worker when it is
 * made.
 */
#include "views/register/death_register_window.h"

#include <QResizeEvent>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/number_text.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/vertical_text.h"
#include "views/grid/window_placement.h"
#include "views/main/sample_state.h"
#include "views/register/memorial_window.h"
#include "views/saving/sample_worker.h"

namespace duz::views {
namespace {

// The leading @ is the Windows way of naming a font's version for vertical writing.
const QString& registerFace() {
  static const QString face = QStringLiteral("@HG行書体");
  return face;
}

// The 25-pixel buttons with 8 pixels above and below: 8 + 25 + 8 = 41. The grid starts at this
// height.
constexpr int kPanelHeight = 41;

// A size in points as pixels on the 96-dots-per-inch screen the window was designed for, rounded.
constexpr int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

// Any flag other than 1 counts as grouped by house, so a flag out of range still gives a valid
// order.
duz::RegisterOrder register_order(std::uint8_t flag) {
  return flag == 1 ? duz::RegisterOrder::by_death : duz::RegisterOrder::by_house;
}

}  // namespace

TForm2::TForm2(const duz::Sample& sample, std::uint8_t& order, QWidget* parent)
    : QWidget(parent, Qt::Window), order_(order), sample_(sample), register_(new RegisterModel(sample, this)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("サンプルデータによる過去帳例"));
  setFont(dialog_font(11));
  resize(1014, 730);
  manage_secondary_window(*this);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Button1 = make_button(Panel1, "Button1", "死亡順", {16, 8, 75, 25});
  Button2 = make_button(Panel1, "Button2", "檀家分け", {99, 8, 75, 25});
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(190, 12, 200, 17);
  ProgressBar1->hide();
  Button3 = make_button(Panel1, "Button3", "過去帳CSV保存", {406, 8, 100, 25});
  Button4 = make_button(Panel1, "Button4", "年忌法要", {514, 8, 75, 25});
  // The order buttons wait for a register with persons in it; enableCommands() turns them on.
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  Label17 = make_label(Panel1, "Label17", "過去帳記載人数 =");
  Label17->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label27 = make_label(Panel1, "Label27", "0");
  Label27->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  StringGrid1 = new StringGrid(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setColCount(1);
  StringGrid1->setRowCount(11);
  StringGrid1->setFixedCols(0);
  StringGrid1->setFixedRows(0);
  StringGrid1->setDefaultColWidth(40);
  StringGrid1->setGridLineWidth(0);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid1->setFont(vertical_font(registerFace(), 27));
  StringGrid1->moveCurrent(0, 0);
  // The hook paints the whole cell, background included, so the grid's own drawing is off.
  StringGrid1->setDefaultDrawing(false);
  StringGrid1->setDrawCellHook([this](QPainter& p, const QRect& rect, int col, int row, const CellState& state) {
    StringGrid1DrawCell(p, rect, col, row, state);
  });

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);

  // The control pointers have no initial value, so this can run only once the panel, Button4, the
  // labels and the grid exist. Later calls come from resizeEvent().
  layoutControls();
  FormCreate();
}

// One height for each of the 11 rows given to setRowCount(); a row added there needs a height
// here. They add up to 1142 pixels, more than the 689 below the panel at the opening size, so the
// grid is taller than its view.
void TForm2::FormCreate() {
  static constexpr std::array<int, 11> kRowHeights = {40, 60, 20, 40, 22, 60, 30, 260, 160, 100, 350};
  for (int r = 0; r < static_cast<int>(kRowHeights.size()); ++r) StringGrid1->setRowHeight(r, kRowHeights[static_cast<std::size_t>(r)]);
}

void TForm2::fillRegister() {
  // Cleared before the job ends, so that a command given meanwhile does not list the register a
  // second time.
  stale_ = false;
  // The grid keeps its columns, empty: the next register is about as long, and growing a grid by
  // millions of columns is the costly part of showing it.
  register_->clear();
  Label27->setText(QStringLiteral("作成中"));
  StringGrid1->viewport()->update();
  const duz::RegisterOrder order = register_order(order_);
  listInWorker(QStringLiteral("過去帳を作成しています"), order,
               [order, &sample = sample_] { return duz::death_register(sample, order); });
}

// The list travels from the work to done in a shared vector, because both closures need it and the
// work may run on another thread. The model is touched in done alone. The order goes with the job
// rather than being read again from order_, so the model's order is the one its persons are really
// in.
void TForm2::listInWorker(const QString& phase, duz::RegisterOrder order, std::function<std::vector<int32_t>()> list) {
  listing_ = true;
  enableCommands(false);
  auto persons = std::make_shared<std::vector<int32_t>>();
  SampleWorker::Job job;
  job.phase = phase;
  job.work = [persons, list = std::move(list)](const SampleWorker::Progress&) { *persons = list(); };
  job.done = [this, persons, order] {
    register_->setPersons(std::move(*persons), order);
    showFilled();
  };
  job.context = this;
  job.bar = ProgressBar1;
  SampleWorker::run(worker_, std::move(job));
}

void TForm2::showFilled() {
  listing_ = false;
  // An empty register keeps one column, which stays blank because the model gives no text for a
  // column without a person.
  StringGrid1->setColCount(std::max(1, register_->count()));
  StringGrid1->setTextSource([this](int c, int r) { return register_->text(c, r); });
  // format_thousands writes nothing for 0.
  Label27->setText(register_->count() > 0 ? QString::fromStdString(duz::format_thousands(register_->count()))
                                          : QStringLiteral("0"));
  enableCommands(true);
  // The memorial services are worked out from this register's persons, so a new list or order
  // means listing them again.
  if (memorial_) memorial_->refresh();
  StringGrid1->viewport()->update();
}

// Ordering needs at least one person; saving and the memorial window are also offered for an empty
// register.
void TForm2::enableCommands(bool on) {
  Button1->setEnabled(on && register_->count() > 0);
  Button2->setEnabled(on && register_->count() > 0);
  Button3->setEnabled(on);
  Button4->setEnabled(on);
}

void TForm2::reorder() {
  const duz::RegisterOrder order = register_order(order_);
  // A stale register needs no sorting: fillRegister() will list it in the flag's order anyway. The
  // grid is not emptied here and shows the old order until the sorted copy replaces it.
  if (order == register_->order() || stale_) return;
  // The register held changes only when a job ends: the work reads it undisturbed.
  listInWorker(QStringLiteral("過去帳を並べ替えています"), order, [order, &sample = sample_, &model = *register_] {
    std::vector<int32_t> sorted = model.persons();
    duz::sort_register(sample, sorted, order);
    return sorted;
  });
}

void TForm2::followSample(SampleWorker& worker) {
  worker_ = &worker;
  follow_sample(
      worker.state(), this, [this] { showRewriting(); }, [this] { sampleRewritten(); });
}

void TForm2::showRewriting() {
  rewriting_ = true;
  // Outlasts rewriting_: when the run stops with both windows hidden, this is what makes the next
  // showRegister() list the register.
  stale_ = true;
  register_->clear();
  Label27->setText(QStringLiteral("作成中"));
  for (QPushButton* b : {Button1, Button2, Button3, Button4}) b->setEnabled(false);
  if (memorial_) memorial_->showRewriting();
  StringGrid1->viewport()->update();
}

void TForm2::sampleRewritten() {
  rewriting_ = false;
  // The memorial window counts too: it can be open while this one is hidden, and it is refreshed
  // only through showFilled().
  if (isVisible() || (memorial_ && memorial_->isVisible())) fillRegister();
}

void TForm2::showRegister() {
  bring_forward(*this);
  // During a run nothing is listed here; the window is visible by then, so sampleRewritten() fills
  // it when the run stops.
  if (stale_ && !rewriting_) fillRegister();
}

// At 96 dots per inch 20 points give (1920 + 36) / 72 = 27 pixels and 14 points (1344 + 36) / 72 =
// 19; the 36 is half the divisor and rounds to the nearest.
int TForm2::rowFontPixels(int r) { return pointsToPixels(r == 7 ? 20 : 14); }

void TForm2::StringGrid1DrawCell(QPainter& p, const QRect& rect, int col, int row, const CellState& state) {
  p.fillRect(rect, state.background);
  QFont f = StringGrid1->font();
  f.setPixelSize(rowFontPixels(row));
  p.setPen(state.foreground);
  // The last coordinate is the edge just below the cell, one more than QRect::bottom().
  draw_vertical_text(p, f, vertical_reference(QFontMetrics(f), rect), rect.top() + rect.height(),
                     StringGrid1->cell(col, row));
}

// Writes the flag the window was given by reference, so its owner sees the choice as well. The
// flag has to change before reorder(), which reads it.
void TForm2::Button1Click() {
  if (order_ == 1) return;
  order_ = 1;
  reorder();
  StringGrid1->setFocus();
}

void TForm2::Button2Click() {
  if (order_ == 0) return;
  order_ = 0;
  reorder();
  StringGrid1->setFocus();
}

void TForm2::Button3Click() {
  if (rewriting_) return;
  if (stale_) fillRegister();
  // Written after the listing: the worker's jobs run in turn.
  save_register_csv(this, hooks_, *register_, worker_, ProgressBar1);
}

void TForm2::Button4Click() {
  if (rewriting_) return;
  // The register first: the memorial window lists its year from it, after it on the worker.
  if (stale_) fillRegister();
  // Made at the first use and kept. It takes the address source, the save hooks and the worker as
  // they are now; setting them on this window later does not reach it.
  if (!memorial_) {
    memorial_ = new MemorialWindow(
        sample_, *register_, address1_ ? address1_ : [] { return QString(); }, hooks_, worker_, this);
  }
  bring_forward(*memorial_);
}

void TForm2::layoutControls() {
  Panel1->setGeometry(0, 0, width(), kPanelHeight);
  // The labels keep to the right side, but never over the buttons of a narrow window.
  const int labels = std::max(width() - 226, Button4->geometry().right() + 9);
  Label17->setGeometry(labels, 12, 126, 17);
  Label27->setGeometry(labels + 130, 12, 80, 17);
  StringGrid1->setGeometry(0, kPanelHeight, width(), height() - kPanelHeight);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
}

}  // namespace duz::views
