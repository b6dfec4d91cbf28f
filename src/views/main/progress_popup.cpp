/*
 * Shows a run's counters and turns clicks into the shared stop and pause requests, which the popup
 * sets but does not act on itself. The caption of Button2 is the popup's own record of whether the
 * next click pauses or resumes. Signals tell the run controller about the cursor and a resume.
 * Pointer moves over the panel and buttons arrive through an event filter, since they are events
 * of the child widgets.
 */
#include "views/main/progress_popup.h"

#include <QEvent>
#include <QShowEvent>

#include "platform/number_text.h"
#include "platform/tdatetime.h"
#include "views/grid/controls.h"
#include "views/grid/fonts.h"
#include "views/grid/window_placement.h"

namespace duz::views {

TForm5::TForm5(duz::RunRequests& requests, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), requests_(requests) {
  setObjectName(QStringLiteral("Form5"));
  setFont(dialog_font(11));
  setFixedSize(230, 118);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  Panel1->setGeometry(0, 0, 230, 118);

  Button1 = make_button(Panel1, "Button1", "処理中止", {28, 12, 73, 33});
  Button2 = make_button(Panel1, "Button2", "処理中断", {129, 12, 73, 33});

  Label1 = make_label(Panel1, "Label1", "作成済み檀家数", {20, 60, 100, 16}, Qt::AlignLeft | Qt::AlignVCenter);
  Label7 = make_label(Panel1, "Label7", "00000000", {120, 60, 90, 16}, Qt::AlignRight | Qt::AlignVCenter);
  Label2 = make_label(Panel1, "Label2", "作成済み故人数", {20, 84, 100, 16}, Qt::AlignLeft | Qt::AlignVCenter);
  Label11 = make_label(Panel1, "Label11", "000000000", {120, 84, 90, 16}, Qt::AlignRight | Qt::AlignVCenter);

  connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
  for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)}) {
    w->installEventFilter(this);
  }

  requests_.AbortRequested = 0;
  requests_.PauseRequested = 0;
}

void TForm5::Button1Click() {
  // The requests are set and the popup hidden before stopped() goes out, so a receiver finds both
  // already done.
  requests_.AbortRequested = 1;
  requests_.PauseRequested = 0;
  Q_EMIT screenCursorWanted(Qt::ArrowCursor);
  hide();
  Q_EMIT stopped();
}

void TForm5::Button2Click() {
  if (Button2->text() == QStringLiteral("処理中断")) {
    requests_.PauseRequested = 1;
    Button2->setText(QStringLiteral("処理再開"));
    // Stop is off during a pause, so the user has to resume before stopping.
    Button1->setEnabled(false);
    Q_EMIT screenCursorWanted(Qt::ArrowCursor);
    return;
  }
  // Flags, caption and stop button are all put back before the signal, because the connected
  // resumeBranchStage() can run the rest of the stage inside the emit. Anything placed after it
  // could wait until that stage ends or pauses again.
  requests_.PauseRequested = 0;
  requests_.AbortRequested = 0;
  Button2->setText(QStringLiteral("処理中断"));
  Button1->setEnabled(true);
  Q_EMIT resumeWanted();
}

void TForm5::showForBranchStage() {
  // Without this reset, a caption left at "処理再開" would make the first click of the new stage count
  // as a resume instead of a pause.
  Button2->setText(QStringLiteral("処理中断"));
  Button1->setEnabled(true);
  show();
  raise();
}

// The run controller calls this at each change of the sample state, with false only while the
// state is Saving; caption and stop button stay as they are.
void TForm5::setResumeEnabled(bool on) { Button2->setEnabled(on); }

void TForm5::showCounters(int houses, int persons) {
  Label7->setText(QString::fromStdString(duz::format_thousands(houses)));
  Label11->setText(QString::fromStdString(duz::format_thousands(persons)));
  // Between two yields nothing else would draw them; every 10 000 houses this costs nothing.
  Label7->repaint();
  Label11->repaint();
}

void TForm5::Button1MouseEnter() { Q_EMIT screenCursorWanted(Qt::ArrowCursor); }

void TForm5::Panel1MouseEnter() {
  // A paused run keeps the arrow that Button2Click() asked for.
  if (requests_.PauseRequested != 1) Q_EMIT screenCursorWanted(Qt::WaitCursor);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Button1 || watched == Button2) {
    if (event->type() == QEvent::Enter) Button1MouseEnter();
    // Qt tells the panel nothing when the pointer comes back to it from a button (it never left
    // the panel); the button's leave is that return. The buttons sit inside the panel, so a
    // leave while the popup is up always lands on it; a popup being hidden is no return.
    if (event->type() == QEvent::Leave && isVisible()) Panel1MouseEnter();
  } else if (watched == Panel1 && event->type() == QEvent::Enter) {
    Panel1MouseEnter();
  }
  // The filter only observes: the base class gets the event as well, so clicks and drawing go on
  // as usual.
  return QWidget::eventFilter(watched, event);
}

void TForm5::showEvent(QShowEvent* event) {
  // Done at each show, not once in the constructor, so the popup follows a main window moved since
  // the last time.
  centre_on_parent(*this);
  QWidget::showEvent(event);
}

}  // namespace duz::views
