#include "views/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "platform/number_text.h"
#include "platform/tdatetime.h"
#include "population/limits.h"
#include "population/startup.h"
#include "population/store.h"
#include "views/branch_chart/branch_chart_window.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/string_grid.h"
#include "views/grid/text_fit.h"
#include "views/grid/window_placement.h"
#include "views/house_record/house_record_window.h"
#include "views/main/chart_endpoint.h"
#include "views/main/progress_popup.h"
#include "views/main/settings_dialog.h"
#include "views/main/surviving_list.h"
#include "views/register/death_register_window.h"

namespace duz::views {

namespace {

// The house list's designed column widths, columns 0 … 14 (0 keeps the default): the least each
// column gets, widened to the widest text the column can show in the window's font.
constexpr int kHouseListWidths[15] = {48, 100, 0, 100, 200, 80, 35, 0, 120, 48, 30, 30, 30, 40, 40};
// The member grid's person columns.
constexpr int kMemberColWidth = 170;

QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent, int w) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setFixedSize(w, 21);
  return e;
}

// The widest text of a count up to `most` with its thousands separators, in fm.
QString widest_count(const QFontMetrics& fm, int64_t most) {
  QString text = QString::fromStdString(duz::format_thousands(most));
  const QChar digit = widest_digits(fm, 1).at(0);
  for (QChar& c : text) {
    if (c.isDigit()) c = digit;
  }
  return text;
}

// A label as wide as the widest of its texts: the controls after it keep their places.
void fix_label_width(QLabel* label, const QString& widest) {
  const QFontMetrics fm = label->fontMetrics();
  label->setFixedWidth(std::max(fm.horizontalAdvance(label->text()), fm.horizontalAdvance(widest)));
}

QString initialText(duz::Box b) { return QString::fromUtf8(duz::spec_of(b).initial); }

}  // namespace

TForm1::TForm1(duz::Store& store, duz::Clock& clock, StartOptions options, QWidget* parent)
    : QMainWindow(parent), store_(store), clock_(clock), options_(std::move(options)) {
  buildControls();
  run_ = std::make_unique<RunController>(store_, store_.requests, clock_, static_cast<RunWindow&>(*this), sampleState_);
  browser_ = std::make_unique<HouseBrowser>(store_, static_cast<BrowserWindow&>(*this), sampleState_, run_->cursor());
  connect(Button1, &QPushButton::clicked, browser_.get(), &HouseBrowser::Button1Click);
  connect(Button5, &QPushButton::clicked, browser_.get(), &HouseBrowser::Button5Click);
  connect(syousai, &QPushButton::clicked, browser_.get(), &HouseBrowser::syousaiClick);
  menu_ = new MainMenu(store_, static_cast<MenuWindow&>(*this), worker_, menuBar());
  // What the worker is doing, where the program's messages stand; the message that a job's end
  // leaves (a file saved) stays.
  connect(&worker_, &SampleWorker::phaseChanged, this, [this, shown = QString()](const QString& phase) mutable {
    if (!phase.isEmpty()) {
      shown = phase + QStringLiteral("…");
      StatusBar1->showMessage(shown);
    } else if (StatusBar1->currentMessage() == shown) {
      StatusBar1->clearMessage();
    }
  });
  // The designed client area, below the menu bar.
  resize(1066, 663 + menuBar()->sizeHint().height());
  // No smaller than the controls' sizes together: at less they would overlap.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(300, 300)));
  chart_ = new ChartEndpoint(store_, static_cast<duz::ChartWindow&>(*this), this, this);
  connect(sousinn_cad, &QPushButton::clicked, chart_, &ChartEndpoint::sousinn_cadClick);
  if (!chart_->claimed()) {
    // A second instance: it sends charts but cannot receive requests; said where it stays seen.
    auto* note = new QLabel(chart_->statusText(), StatusBar2);
    note->setObjectName(QStringLiteral("ChartLinkStatus"));
    note->setToolTip(chart_->statusText());
    StatusBar2->addPermanentWidget(note);
  }
  FormCreate();
}

// The link reaches this window as its duz::ChartWindow: it goes while the window is whole.
TForm1::~TForm1() { delete chart_; }

void TForm1::buildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("duzavuru"));
  setFont(gothic_font(12));
  resize(1066, 663);
  setMaximumHeight(1200);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  buildTopPanel(central);
  column->addWidget(TopPanel);
  buildListPanel(central);
  column->addWidget(ListPanel);

  Label5 = make_label(central, "Label5", "○○家　家系");
  Label5->setContentsMargins(6, 0, 6, 0);
  Label5->setFixedHeight(20);
  column->addWidget(Label5);

  // Member panel: the family tree of the selected house; it takes whatever height is left.
  MemberPanel = new QWidget(central);
  MemberPanel->setObjectName(QStringLiteral("MemberPanel"));
  auto* members = new QVBoxLayout(MemberPanel);
  members->setContentsMargins(4, 0, 4, 2);
  StringGrid1 = new StringGrid(MemberPanel);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setMinimumHeight(0);
  members->addWidget(StringGrid1);
  column->addWidget(MemberPanel, 1);

  buildBottomPanel(central);
  column->addWidget(BottomPanel);

  // Two status bars side by side; each holds a progress bar that a run shows over it.
  auto* bars = new QHBoxLayout;
  bars->setSpacing(0);
  StatusBar1 = new QStatusBar(central);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedWidth(533);
  StatusBar2 = new QStatusBar(central);
  StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
  StatusBar2->setSizeGripEnabled(false);
  for (QStatusBar* bar : {StatusBar1, StatusBar2}) {
    bar->setFixedHeight(20);
    bar->installEventFilter(this);
    bars->addWidget(bar);
  }
  bars->setStretch(1, 1);
  column->addLayout(bars);
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new QProgressBar(StatusBar2);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setTextVisible(false);
    bar->hide();
  }

  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(bunnke_zu, &QPushButton::clicked, this, &TForm1::bunnke_zuClick);
  connect(kakochou, &QPushButton::clicked, this, &TForm1::kakochouClick);
}

void TForm1::buildTopPanel(QWidget* central) {
  // The commands, and at the right the surviving-house counters and list.
  TopPanel = new QWidget(central);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  TopPanel->setFixedHeight(41);
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(6, 5, 6, 5);
  top->setSpacing(6);
  Button6 = make_button(TopPanel, "Button6", "ｻﾝﾌﾟﾙ作成", {113, 31});
  Button6->setFont(gothic_font(16, true));
  sousinn_cad = make_button(TopPanel, "sousinn_cad", "分家CAD", {75, 25});
  syousai = make_button(TopPanel, "syousai", "詳細", {57, 25});
  Button1 = make_button(TopPanel, "Button1", "分家抽出", {75, 25});
  Button5 = make_button(TopPanel, "Button5", "全表示", {63, 25});
  Button3 = make_button(TopPanel, "Button3", "取込む", {63, 25});
  bunnke_zu = make_button(TopPanel, "bunnke_zu", "分家図", {63, 25});
  kakochou = make_button(TopPanel, "kakochou", "過去帳", {63, 25});
  for (QPushButton* b : {sousinn_cad, syousai, Button1, Button5, Button3, bunnke_zu, kakochou}) b->setEnabled(false);
  Button3->setVisible(false);
  Edit5 = makeEdit("Edit5", QStringLiteral("Edit5"), TopPanel, 64);
  Edit7 = makeEdit("Edit7", QStringLiteral("Edit7"), TopPanel, 64);
  Label8 = make_label(TopPanel, "Label8", "存続家");

  ComboBox1 = new QComboBox(TopPanel);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  // What is typed chooses a house; it never becomes an item of the list.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  // Completing a typed text would search every item of a list that can hold half a million.
  ComboBox1->setCompleter(nullptr);
  survivors_ = new SurvivingHouseModel(store_, ComboBox1);
  ComboBox1->setModel(survivors_);
  auto* popupList = new QListView(ComboBox1);
  popupList->setUniformItemSizes(true);
  ComboBox1->setView(popupList);
  ComboBox1->setItemDelegate(new SurvivingItemDelegate(ComboBox1));
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox1->setEditText(QStringLiteral("ComboBox1"));
  ComboBox1->setFixedSize(240, 21);
  // The user's choices only: the run refills the list without asking for a row.
  connect(ComboBox1, &QComboBox::textActivated, this, &TForm1::ComboBox1Change);
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm1::ComboBox1Change);

  for (QWidget* w :
       std::initializer_list<QWidget*>{Button6, sousinn_cad, syousai, Button1, Button5, Button3, bunnke_zu, kakochou}) {
    top->addWidget(w);
  }
  top->addStretch(1);
  top->addWidget(Edit5);
  top->addWidget(Edit7);
  top->addSpacing(6);
  top->addWidget(Label8);
  top->addWidget(ComboBox1);
}

void TForm1::buildListPanel(QWidget* central) {
  // The run's counts above the house list.
  ListPanel = new QWidget(central);
  ListPanel->setObjectName(QStringLiteral("ListPanel"));
  ListPanel->setFixedHeight(226);
  auto* list = new QVBoxLayout(ListPanel);
  list->setContentsMargins(4, 2, 4, 2);
  list->setSpacing(2);
  auto* counts = new QHBoxLayout;
  counts->setSpacing(6);
  Label6 = make_label(ListPanel, "Label6", "作成檀家数");
  Label7 = make_label(ListPanel, "Label7", "0,000,000");
  Label10 = make_label(ListPanel, "Label10", "サンプル家族内総人数(含分家、嫁等) =");
  Label11 = make_label(ListPanel, "Label11", "0,000,000,000");
  fix_label_width(Label7, widest_count(Label7->fontMetrics(), duz::kHouseCapacity));
  fix_label_width(Label11, widest_count(Label11->fontMetrics(), duz::kPersonCapacity));
  counts->addWidget(Label6);
  counts->addWidget(Label7);
  counts->addSpacing(30);
  counts->addWidget(Label10);
  counts->addWidget(Label11);
  counts->addStretch(1);
  list->addLayout(counts);
  StringGrid2 = new StringGrid(ListPanel);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  StringGrid2->setRowSelect(true);
  list->addWidget(StringGrid2, 1);
}

void TForm1::buildBottomPanel(QWidget* central) {
  // The main window's parameter boxes.
  BottomPanel = new QWidget(central);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(36);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(8, 4, 8, 4);
  bottom->setSpacing(4);
  Edit1 = makeEdit("Edit1", initialText(duz::Box::FounderHouseCount), BottomPanel, 40);
  Edit2 = makeEdit("Edit2", initialText(duz::Box::StartYear), BottomPanel, 48);
  Button4 = make_button(BottomPanel, "Button4", "詳細設定", {75, 25});
  jyuusyo1 = makeEdit("jyuusyo1", QStringLiteral("東京都中野区"), BottomPanel, 160);
  Edit3 = makeEdit("Edit3", QStringLiteral("vuv"), BottomPanel, 120);
  auto caption = [&](const char* name, const char* text, QLineEdit* buddy) {
    QLabel* l = make_label(BottomPanel, name, text);
    if (buddy) l->setBuddy(buddy);
    bottom->addWidget(l);
  };
  caption("Edit1Caption", "初期本家数(最大100)", Edit1);
  bottom->addWidget(Edit1);
  bottom->addSpacing(16);
  caption("Edit2Caption", "先祖始まり西暦年", Edit2);
  bottom->addWidget(Edit2);
  caption("Edit2Suffix", "頃から", nullptr);
  bottom->addSpacing(16);
  bottom->addWidget(Button4);
  bottom->addSpacing(16);
  caption("jyuusyo1Caption", "初期住所1", jyuusyo1);
  bottom->addWidget(jyuusyo1);
  bottom->addSpacing(16);
  caption("Edit3Caption", "寺院名", Edit3);
  bottom->addWidget(Edit3);
  bottom->addStretch(1);
}

void TForm1::FormCreate() {
  ExeDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

  const QString dictDir = options_.dictDir.isEmpty() ? ExeDir : options_.dictDir;
  const std::filesystem::path dictPath(dictDir.toStdString());
  loadResult_ = options_.dictDir.isEmpty() ? duz::start_up(store_, duz::dictionary_places(dictPath), clock_)
                                           : duz::start_up(store_, dictPath, clock_);
  if (!loadResult_.ok) {
    showError(QString::fromStdString(loadResult_.message));
    // Without the dictionaries a run has nothing to draw names from: say so where it stays seen
    // and keep the create-sample command off.
    const QString where = loadResult_.file.empty() ? dictDir : QString::fromStdString(loadResult_.file.string());
    const QString status = QStringLiteral("辞書ファイルを読み込めませんでした: ") + where;
    StatusBar1->showMessage(status);
    StatusBar1->setToolTip(status);
    Button6->setEnabled(false);
    return;
  }

  // A person cell holds eight fields: wide enough to read a name, relation and remark; the whole
  // text is the cell's tool tip.
  StringGrid1->setDefaultColWidth(kMemberColWidth);
  StringGrid1->setColWidth(0, 100);
  deathRegisterOrder_ = 1;

  HouseListModel& list = browser_->houseListModel();
  list.showEmpty(5);
  list.showHeadings();
  const QFontMetrics metrics = StringGrid2->fontMetrics();
  for (int c = 0; c < HouseListModel::kColumns; ++c) {
    const QString widest = house_list_widest_text(store_.dict, c, metrics);
    const int designed = kHouseListWidths[c] > 0 ? kHouseListWidths[c] : StringGrid2->defaultColWidth();
    if (kHouseListWidths[c] > 0 || !widest.isEmpty()) StringGrid2->setColWidth(c, fitted_width(metrics, widest, designed));
  }
}

void TForm1::showError(const QString& text) {
  const QString title = windowTitle();
  if (options_.showError) {
    options_.showError(title, text);
  } else {
    QMessageBox::critical(this, title, text);
  }
}

void TForm1::FormResize() {
  for (auto [bar, status] : {std::pair{ProgressBar1, StatusBar1}, std::pair{ProgressBar2, StatusBar2}}) {
    bar->setGeometry(2, 2, status->width() - 6, status->height() - 2);
    bar->hide();
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A window resized while hidden gives its status bars their sizes only when it is shown; placing
  // the bars again then keeps them filling their status bars.
  if (event->type() == QEvent::Resize && (watched == StatusBar1 || watched == StatusBar2)) FormResize();
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  run_->stopForClose();
  QMainWindow::closeEvent(event);
}

void TForm1::Button4Click() {
  if (form3_) bring_forward(*form3_);
}

void TForm1::Button2Click() {
  if (dictionariesLoaded()) run_->createSample();
}

void TForm1::ComboBox1Change() { browser_->selectHouseOfItem(ComboBox1->currentText()); }

void TForm1::bunnke_zuClick() {
  if (bunnke_) show_line_chart(store_, *bunnke_, browser_->selectedHouse());
}

void TForm1::kakochouClick() {
  if (form2_) form2_->showRegister();
}

void TForm1::attach(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5, Tform_bunnke* bunnke) {
  form2_ = form2;
  form3_ = form3;
  form4_ = form4;
  form5_ = form5;
  bunnke_ = bunnke;
  run_->setPopup(form5_);
  if (form5_) {
    // The popup held the focus: hidden, it leaves no active window unless this one takes it back.
    connect(form5_, &TForm5::stopped, this, [this] {
      activateWindow();
      StringGrid2->setFocus();
    });
  }
  // The memorial services share the house list's first address line: the box as it reads then.
  if (form2_) form2_->setAddress1([this] { return address1(); });
  browser_->setRecordWindow(form4_);
  if (form4_) {
    form4_->setSelectedHouse([this] { return browser_->selectedHouse(); });
    // The record window shows what the member grid's blocks hold: it opens beside the grid.
    keep_in_sight(*form4_, *StringGrid1);
  }
}

// ---- what a run needs of the window -----------------------------------------------------------

std::vector<QWidget*> TForm1::stageCommands() const {
  return {Button1, Button4, Button5, Button6, syousai, ComboBox1, bunnke_zu, kakochou};
}

QWidget* TForm1::chartCommand() const { return sousinn_cad; }
QWidget* TForm1::settingsCommand() const { return Button4; }
QWidget* TForm1::createCommand() const { return Button6; }
void TForm1::setCreateCaption(const QString& text) { Button6->setText(text); }
QProgressBar* TForm1::runProgressBar() const { return ProgressBar1; }
QProgressBar* TForm1::listProgressBar() const { return ProgressBar2; }

void TForm1::hideRecordWindow() {
  if (form4_) form4_->hide();
}

void TForm1::repaintBusyState() {
  TopPanel->repaint();
  StatusBar1->repaint();
  StatusBar2->repaint();
}

void TForm1::showResults(const duz::SurvivalCount& survival) {
  browser_->disp_kojinn();
  browser_->SG2Db();
  StringGrid2->setFocus();
  StringGrid2->setRow(1);

  Label7->setText(QString::fromStdString(duz::format_thousands(store_.HouseCount)));
  Label11->setText(QString::fromStdString(duz::format_thousands(store_.PersonCount - 1)));
  showSurvivors(survival);
  deathRegisterOrder_ = 1;
  // The seed makes the sample again (duzavuru-batch --seed), also one the clock seeded.
  if (store_.gen.Seed) StatusBar1->showMessage(QStringLiteral("サンプルのシード: %1").arg(*store_.gen.Seed));
}

void TForm1::showSurvivors(const duz::SurvivalCount& survival) {
  {
    // The list's change handler is for the user's choice, not for its refilling.
    const QSignalBlocker quiet(ComboBox1);
    survivors_->setHouses(survival.surviving_houses);
    // Emptied and refilled, the list shows no choice until the user makes one.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
  }
  Edit5->setText(QString::number(survival.extinct));
  Edit7->setText(QString::number(survival.surviving));
}

// ---- what browsing needs of the window ---------------------------------------------------------

StringGrid* TForm1::houseList() const { return StringGrid2; }
StringGrid* TForm1::memberGrid() const { return StringGrid1; }
void TForm1::setMemberCaption(const QString& text) { Label5->setText(text); }
QString TForm1::address1() const { return jyuusyo1->text(); }
QString TForm1::templeName() const { return Edit3->text(); }
QWidget* TForm1::showAllCommand() const { return Button5; }

// ---- what the menu needs of the window ---------------------------------------------------------

QWidget* TForm1::dialogParent() { return this; }
int32_t TForm1::selectedHouse() const { return browser_->selectedHouse(); }

std::vector<QWidget*> TForm1::sampleCommands() const {
  std::vector<QWidget*> c = stageCommands();
  c.push_back(sousinn_cad);
  return c;
}

// ---- what the chart link needs of the window ----------------------------------------------------

int32_t TForm1::row_count() const { return std::max(0, StringGrid2->rowCount() - 1); }
int32_t TForm1::current_row() const { return row_count() > 0 ? StringGrid2->row() : 0; }
void TForm1::set_current_row(int32_t row) { StringGrid2->setRow(row); }
std::string TForm1::house_text(int32_t row) const { return StringGrid2->cell(0, row).toStdString(); }
bool TForm1::run_create_sample() { return dictionariesLoaded() && run_->createSample(); }
// A chart request reads the sample and writes its branch counts and marks: never while a run
// makes it or holds it paused, nor while a save reads it.
bool TForm1::sample_in_use() const { return !sampleState_.idle(); }
void TForm1::repaint_list() { StringGrid2->viewport()->repaint(); }
void TForm1::set_busy_cursor(bool busy) { run_->cursor().set(busy ? Qt::WaitCursor : Qt::ArrowCursor); }
void TForm1::beep() { QApplication::beep(); }

void TForm1::show_too_large() {
  // Told once the link has returned, without waiting for a click: the chart program's request that
  // led here is answered only then, and a modal box would hold it until it timed out.
  if (!tooLarge_) {
    tooLarge_ = new QMessageBox(QMessageBox::Information, windowTitle(), QStringLiteral("データ量が多すぎます"),
                                QMessageBox::Yes, this);
    tooLarge_->setObjectName(QStringLiteral("TooLargeBox"));
    tooLarge_->setWindowModality(Qt::NonModal);
  }
  QTimer::singleShot(0, tooLarge_, [box = tooLarge_] { bring_forward(*box); });
}

void TForm1::show_status(const std::string& text) { StatusBar1->showMessage(QString::fromStdString(text)); }

// ---- settings boxes ---------------------------------------------------------------------------

QLineEdit* TForm1::mainBox(const char* name) const {
  const QString n = QString::fromUtf8(name);
  if (n == QLatin1String("Edit1")) return Edit1;
  if (n == QLatin1String("Edit2")) return Edit2;
  return nullptr;
}

QLineEdit* TForm1::settingsBox(std::size_t i) const {
  const duz::BoxSpec& def = duz::box_specs()[i];
  if (def.on_main_window) return mainBox(def.box);
  return form3_ ? form3_->box(QString::fromUtf8(def.box)) : nullptr;
}

duz::BoxTexts TForm1::collectBoxTexts() const {
  duz::BoxTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (const QLineEdit* edit = settingsBox(i)) texts[i] = edit->text().toStdString();
  }
  return texts;
}

void TForm1::writeBoxTexts(const duz::BoxTexts& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (QLineEdit* edit = settingsBox(i)) edit->setText(QString::fromStdString(texts[i]));
  }
}

AppWindows create_windows(duz::Store& store, duz::Clock& clock, StartOptions options) {
  AppWindows w;
  w.form1 = std::make_unique<TForm1>(store, clock, std::move(options));
  TForm1* owner = w.form1.get();
  w.form2 = new TForm2(store, owner->deathRegisterOrder(), owner);
  w.form3 = new TForm3(store.dict.SurnameAvailable, owner);
  w.form4 = new TForm4(store, clock, owner);
  w.form5 = new TForm5(store.requests, owner);
  w.bunnke = new Tform_bunnke(store, clock, owner);
  // The windows that show the sample show nothing of it while a run rewrites it.
  w.form2->followSample(owner->worker());
  w.form4->followSample(owner->sampleState());
  w.bunnke->followSample(owner->sampleState());
  owner->attach(w.form2, w.form3, w.form4, w.form5, w.bunnke);
  return w;
}

}  // namespace duz::views
