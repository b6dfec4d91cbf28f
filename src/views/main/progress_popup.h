// The progress popup of a run's branch stage: no border, always on top, centred on the main
// window, with the stop and pause buttons and the two counters the branch stage rewrites.
// The historical names used here (romaji words, control names) are explained in docs/glossary.md.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "population/run_requests.h"


namespace duz {
class Store;
}  // namespace duz

namespace duz::views {

class TForm5 : public QWidget {
  Q_OBJECT
 public:
  // Creating the popup clears the run's stop and pause requests.
  explicit TForm5(duz::RunRequests& requests, QWidget* parent = nullptr);

  // Stop: the branch stage ends at the next person and the popup goes away.
  void Button1Click();
  // Pause while the caption reads "処理中断", resume while it reads "処理再開".
  void Button2Click();
  // The pointer over either button: the normal arrow, so that the buttons look clickable even
  // while the run shows the hourglass.
  void Button1MouseEnter();
  // The pointer over the panel: the hourglass again, unless the run is paused.
  void Panel1MouseEnter();

  // The start of a branch stage: the pause caption, the stop button on, the popup shown on top.
  void showForBranchStage();
  // The counters of houses and persons made so far, drawn at once (the stage lets the event loop
  // run only now and then).
  void showCounters(int houses, int persons);
  // The pause and resume button on or off (off while a worker reads the paused sample).
  void setResumeEnabled(bool on);

 Q_SIGNALS:
  // The popup wants the screen cursor to become `shape` (the arrow meaning: no busy cursor).
  void screenCursorWanted(Qt::CursorShape shape);
  // The user resumed a paused branch stage; the flags are already cleared.
  void resumeWanted();
  // The user stopped the run; the flags are set and the popup is hidden.
  void stopped();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  duz::RunRequests& requests_;

  // Controls, by their names in the window's design.
  QFrame* Panel1;
  QPushButton* Button1;  // stop
  QPushButton* Button2;  // pause, and resume while paused
  QLabel* Label1;
  QLabel* Label7;   // houses made
  QLabel* Label2;
  QLabel* Label11;  // persons made
};

}  // namespace duz::views
