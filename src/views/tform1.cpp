#include "views/tform1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <filesystem>

#include "generation/extinction.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "views/fonts.h"
#include "views/shells.h"
#include "views/tform2.h"
#include "views/tform_bunnke.h"
#include "views/tform3.h"
#include "views/tform5.h"

namespace duz::views {

namespace {

// The house list's design: column widths (0 keeps the default) and headings, columns 0 … 14.
constexpr int kHouseListWidths[15] = {30, 100, 0, 100, 200, 80, 35, 0, 120, 30, 30, 30, 30, 40, 40};
constexpr const char* kHouseListHeadings[15] = {"檀家ID", " 家 名", "  〒",  " 住所1", " 住所2",
                                                " ℡番号", " 区分",  " 地区", " 備考",  "本家",
                                                "知力",   "財力",   "腕力",  "分家数", "総合力"};

// The run's progress bar counts branch houses from 0 to this, then starts again.
constexpr int kProgressRange = 10'000;

QPushButton* makeButton(const char* name, const char* text, QWidget* parent, int w, int h) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setFixedSize(w, h);
  return b;
}

QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent, int w) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setFixedSize(w, 21);
  return e;
}

QLabel* makeLabel(const char* name, const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (name) l->setObjectName(QString::fromUtf8(name));
  return l;
}

QString initialText(duz::Box b) { return QString::fromUtf8(duz::spec_of(b).initial); }

}  // namespace

// ---- run host ---------------------------------------------------------------------------------

void GuiRunHost::table_full() {
  duz::RunHost::table_full();
  form_.Button6->setText(QStringLiteral("メモリオーバー"));
  QApplication::beep();
}

void GuiRunHost::beep() {
  duz::RunHost::beep();
  QApplication::beep();
}

void GuiRunHost::yield() {
  if (sinceYield_.isValid() && sinceYield_.elapsed() < yieldIntervalMs_) return;
  sinceYield_.start();
  QCoreApplication::processEvents();
}

void GuiRunHost::progress(int position) {
  // Called for every branch house: the bar is touched only when it would change, and QProgressBar
  // repaints at once only when the filled part grows visibly; the rest waits for the next yield.
  QProgressBar* bar = form_.ProgressBar1;
  if (bar->maximum() != kProgressRange || bar->minimum() != 0) bar->setRange(0, kProgressRange);
  if (bar->value() != position) bar->setValue(position);
}

void GuiRunHost::progress_counters(int houses, int persons) {
  TForm5* popup = form_.form5();
  if (!popup) return;
  popup->Label7->setText(QString::fromStdString(duz::format_thousands(houses)));
  popup->Label11->setText(QString::fromStdString(duz::format_thousands(persons)));
  // Between two yields nothing else would draw them; every 10 000 houses this costs nothing.
  popup->Label7->repaint();
  popup->Label11->repaint();
}

void GuiRunHost::settings_in_effect(const duz::BoxTexts& boxes) { form_.writeBoxTexts(boxes); }

void GuiRunHost::stage_starts() { form_.st_bunnke(); }

void GuiRunHost::branch_stage_starts() {
  TForm5* popup = form_.form5();
  if (!popup) return;
  popup->Button2->setText(QStringLiteral("処理中断"));
  popup->Button1->setEnabled(true);
  popup->show();
  popup->raise();
}

void GuiRunHost::stage_ended(bool restore_caption) {
  form_.ProgressBar1->hide();
  if (QWidget* record = form_.form4()) record->hide();
  for (QWidget* w : {static_cast<QWidget*>(form_.Button4), static_cast<QWidget*>(form_.Button1),
                     static_cast<QWidget*>(form_.Button5), static_cast<QWidget*>(form_.Button6),
                     static_cast<QWidget*>(form_.syousai), static_cast<QWidget*>(form_.sousinn_cad),
                     static_cast<QWidget*>(form_.ComboBox1)}) {
    w->setEnabled(true);
  }
  // Not restored, the caption tells that the person table is full. A stage can also end on a
  // table filled to its last record without ever overflowing it, before anything said so: the
  // caption would still read "作成中" on an idle window.
  form_.Button6->setText(restore_caption ? QStringLiteral("ｻﾝﾌﾟﾙ作成") : QStringLiteral("メモリオーバー"));
}

void GuiRunHost::results_ready(const duz::SurvivalCount& survival) {
  const duz::Store& store = form_.store();
  if (form_.fillHouseList) form_.fillHouseList();
  form_.StringGrid2->setFocus();
  form_.StringGrid2->setRow(1);

  form_.Label7->setText(QString::fromStdString(duz::format_thousands(store.HouseCount)));
  form_.Label11->setText(QString::fromStdString(duz::format_thousands(store.PersonCount - 1)));

  // Up to one item per house of a full table: built first, handed over in one insertion, with
  // neither signals (the list's change handler is for the user's choice) nor repaints meanwhile.
  QStringList items;
  items.reserve(static_cast<qsizetype>(survival.surviving_houses.size()));
  for (int32_t h : survival.surviving_houses) {
    items << QString::fromStdString(duz::utf8(duz::surviving_item_text(store, h)));
  }
  QComboBox* list = form_.ComboBox1;
  {
    const QSignalBlocker quiet(list);
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(items);
    // Emptied and refilled, the list shows no choice until the user makes one.
    list->setCurrentIndex(-1);
    list->setEditText(QString());
    list->setUpdatesEnabled(true);
  }
  form_.Edit5->setText(QString::number(survival.extinct));
  form_.Edit7->setText(QString::number(survival.surviving));

  form_.DeathRegisterOrder = 1;
  form_.setScreenCursor(Qt::ArrowCursor);
}

void GuiRunHost::run_window_closes() {
  if (TForm5* popup = form_.form5()) popup->hide();
  form_.ProgressBar1->hide();
}

// ---- window -----------------------------------------------------------------------------------

TForm1::TForm1(duz::Store& store, duz::Clock& clock, StartOptions options, QWidget* parent)
    : QMainWindow(parent), store_(store), clock_(clock), options_(std::move(options)), runHost_(*this) {
  buildControls();
  FormCreate();
}

TForm1::~TForm1() {
  if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
}

void TForm1::buildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("duzavuru"));
  setFont(gothic_font(12));
  resize(1066, 663);
  setMinimumSize(300, 300);
  setMaximumHeight(1200);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top panel: the commands, and at the right the surviving-house counters and list.
  TopPanel = new QWidget(central);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  TopPanel->setFixedHeight(41);
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(6, 5, 6, 5);
  top->setSpacing(6);
  Button6 = makeButton("Button6", "ｻﾝﾌﾟﾙ作成", TopPanel, 113, 31);
  Button6->setFont(gothic_font(16, true));
  sousinn_cad = makeButton("sousinn_cad", "分家CAD", TopPanel, 75, 25);
  syousai = makeButton("syousai", "詳細", TopPanel, 57, 25);
  Button1 = makeButton("Button1", "分家抽出", TopPanel, 75, 25);
  Button5 = makeButton("Button5", "全表示", TopPanel, 63, 25);
  Button3 = makeButton("Button3", "取込む", TopPanel, 63, 25);
  sousinn_cad->setEnabled(false);
  syousai->setEnabled(false);
  Button1->setEnabled(false);
  Button5->setEnabled(false);
  Button3->setEnabled(false);
  Button3->setVisible(false);
  Edit5 = makeEdit("Edit5", QStringLiteral("Edit5"), TopPanel, 64);
  Edit7 = makeEdit("Edit7", QStringLiteral("Edit7"), TopPanel, 64);
  Label8 = makeLabel("Label8", "存続家", TopPanel);
  ComboBox1 = new QComboBox(TopPanel);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  ComboBox1->setEditText(QStringLiteral("ComboBox1"));
  ComboBox1->setFixedSize(240, 21);
  for (QWidget* w : {static_cast<QWidget*>(Button6), static_cast<QWidget*>(sousinn_cad),
                     static_cast<QWidget*>(syousai), static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button5),
                     static_cast<QWidget*>(Button3)}) {
    top->addWidget(w);
  }
  top->addStretch(1);
  top->addWidget(Edit5);
  top->addWidget(Edit7);
  top->addSpacing(6);
  top->addWidget(Label8);
  top->addWidget(ComboBox1);
  column->addWidget(TopPanel);

  // List panel: the run's counts above the house list.
  ListPanel = new QWidget(central);
  ListPanel->setObjectName(QStringLiteral("ListPanel"));
  ListPanel->setFixedHeight(226);
  auto* list = new QVBoxLayout(ListPanel);
  list->setContentsMargins(4, 2, 4, 2);
  list->setSpacing(2);
  auto* counts = new QHBoxLayout;
  counts->setSpacing(6);
  Label6 = makeLabel("Label6", "作成檀家数", ListPanel);
  Label7 = makeLabel("Label7", "0,000,000", ListPanel);
  Label10 = makeLabel("Label10", "サンプル家族内総人数(含分家、嫁等) =", ListPanel);
  Label11 = makeLabel("Label11", "0,000,000,000", ListPanel);
  counts->addWidget(Label6);
  counts->addWidget(Label7);
  counts->addSpacing(30);
  counts->addWidget(Label10);
  counts->addWidget(Label11);
  counts->addStretch(1);
  list->addLayout(counts);
  StringGrid2 = new StringGrid(ListPanel);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  StringGrid2->setColCount(15);
  StringGrid2->setRowSelect(true);
  list->addWidget(StringGrid2, 1);
  column->addWidget(ListPanel);

  Label5 = makeLabel("Label5", "○○家　家系", central);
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

  // Bottom panel: the main window's parameter boxes.
  BottomPanel = new QWidget(central);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(36);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(8, 4, 8, 4);
  bottom->setSpacing(4);
  Edit1 = makeEdit("Edit1", initialText(duz::Box::FounderHouseCount), BottomPanel, 40);
  Edit2 = makeEdit("Edit2", initialText(duz::Box::StartYear), BottomPanel, 48);
  Button4 = makeButton("Button4", "詳細設定", BottomPanel, 75, 25);
  jyuusyo1 = makeEdit("jyuusyo1", QStringLiteral("東京都中野区"), BottomPanel, 160);
  Edit3 = makeEdit("Edit3", QStringLiteral("vuv"), BottomPanel, 120);
  auto caption = [&](const char* name, const char* text, QLineEdit* buddy) {
    QLabel* l = makeLabel(name, text, BottomPanel);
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

  for (QPushButton* b : findChildren<QPushButton*>()) b->setCursor(Qt::PointingHandCursor);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button2Click);
  // The user's choices only: the run refills the list without asking for a row.
  connect(ComboBox1, &QComboBox::textActivated, this, &TForm1::ComboBox1Change);
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm1::ComboBox1Change);
}

void TForm1::FormCreate() {
  ExePath = QCoreApplication::applicationFilePath();
  ExeDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

  const QString dictDir = options_.dictDir.isEmpty() ? ExeDir : options_.dictDir;
  loadResult_ = duz::load_data(store_.dict, std::filesystem::path(dictDir.toStdString()));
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

  store_.fill_word_tables();
  store_.rng.seed_with(clock_.seed());

  StringGrid1->setColWidth(0, 100);
  DeathRegisterOrder = 1;

  StringGrid2->setRowCount(5);
  StringGrid2->setColCount(15);
  for (int c = 0; c < 15; ++c) {
    if (kHouseListWidths[c] > 0) StringGrid2->setColWidth(c, kHouseListWidths[c]);
    StringGrid2->setCell(c, 0, QString::fromUtf8(kHouseListHeadings[c]));
  }

  store_.HouseCount = 0;
  for (int32_t h = 1; h <= store_.house_capacity(); ++h) store_.Houses[static_cast<std::size_t>(h)].branch_count = -1;

  store_.Today = duz::round_to_day(clock_.now());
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

void TForm1::Button4Click() {
  if (!form3_) return;
  form3_->show();
  form3_->raise();
  form3_->activateWindow();
}

void TForm1::attach(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5, Tform_bunnke* bunnke) {
  form2_ = form2;
  form3_ = form3;
  form4_ = form4;
  form5_ = form5;
  bunnke_ = bunnke;
  if (form5_) {
    connect(form5_, &TForm5::screenCursorWanted, this, &TForm1::setScreenCursor);
    connect(form5_, &TForm5::resumeWanted, this, &TForm1::resumeBranchStage);
  }
}

// ---- generation run ---------------------------------------------------------------------------

void TForm1::Button2Click() {
  if (running_ || !dictionariesLoaded()) return;
  running_ = true;
  Button6->setText(QStringLiteral("作成中"));
  duz::BoxTexts boxes = collectBoxTexts();
  outcome_ = duz::create_sample(store_, runHost_, boxes, clock_);
  running_ = false;
  if (!outcome_.founding_complete) {
    // The person table filled before the founding houses were made: no branch stage ran, so
    // nothing ended the busy state. The sample is cut short and the lists show the previous one,
    // so only a new run is offered: the create-sample button (still reading "メモリオーバー")
    // and the settings to change for it.
    Button6->setEnabled(true);
    Button4->setEnabled(true);
    setScreenCursor(Qt::ArrowCursor);
  }
}

void TForm1::st_bunnke() {
  if (form4_) form4_->hide();
  for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button3), static_cast<QWidget*>(Button4),
                     static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button6), static_cast<QWidget*>(syousai),
                     static_cast<QWidget*>(ComboBox1)}) {
    w->setEnabled(false);
  }
  setScreenCursor(Qt::WaitCursor);
  ProgressBar1->show();
  // The founding stage that follows does not let the event loop run: draw the busy state now.
  TopPanel->repaint();
  StatusBar1->repaint();
}

void TForm1::resumeBranchStage() {
  if (running_) {
    // Paused and resumed between two persons: the stage never stopped and goes on by itself.
    st_bunnke();
    return;
  }
  running_ = true;
  st_bunnke();
  duz::resume_branch_stage(store_, runHost_, outcome_);
  running_ = false;
}

void TForm1::setScreenCursor(Qt::CursorShape shape) {
  if (shape == Qt::ArrowCursor) {
    if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
    cursorOverridden_ = false;
  } else if (cursorOverridden_) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    cursorOverridden_ = true;
  }
}

void TForm1::ComboBox1Change() {
  const QString text = ComboBox1->currentText();
  const qsizetype dash = text.indexOf(QLatin1Char('-'));
  const QString key = dash < 0 ? QString() : text.left(dash);
  const int last = StringGrid2->rowCount() - 1;
  int r = 1;
  while (r <= last - 1 && StringGrid2->cell(0, r) != key) ++r;
  if (r > last - 1) r = last;
  if (r >= StringGrid2->fixedRows()) StringGrid2->setRow(r);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) store_.gen.AbortRequested = 1;
  QMainWindow::closeEvent(event);
}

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
  w.form2 = new TForm2(owner->DeathRegisterOrder, owner);
  w.form3 = new TForm3(store.dict.SurnameAvailable, owner);
  w.form4 = new TForm4(owner);
  w.form5 = new TForm5(store, owner);
  w.bunnke = new Tform_bunnke(store, clock, owner);
  owner->attach(w.form2, w.form3, w.form4, w.form5, w.bunnke);
  return w;
}

}  // namespace duz::views
