// The create-sample operation as the main window runs it: the busy state, the progress popup with
// its pause, resume and stop, the outcome, and the GUI's RunHost that a run reports to.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProgressBar>
#include <QString>

#include <cstdint>
#include <vector>

#include "generation/extinction.h"
#include "generation/run.h"
#include "generation/run_host.h"
#include "platform/clock.h"
#include "population/settings.h"
#include "views/main/sample_state.h"

namespace duz {
class Store;
struct RunRequests;
}  // namespace duz

namespace duz::views {

class TForm5;

// What a run needs of the main window. The window implements it; the run controller reaches the
// window's controls through nothing else.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  // The commands a stage turns off and its end turns on again, in the window's order.
  virtual std::vector<QWidget*> stageCommands() const = 0;
  // The chart-sending command, which a stage leaves as it is and its end turns on.
  virtual QWidget* chartCommand() const = 0;
  virtual QWidget* settingsCommand() const = 0;
  virtual QWidget* createCommand() const = 0;
  virtual void setCreateCaption(const QString& text) = 0;
  virtual QProgressBar* runProgressBar() const = 0;
  virtual QProgressBar* listProgressBar() const = 0;
  // Hides the house record window (a run rewrites what it shows).
  virtual void hideRecordWindow() = 0;
  // Draws the busy state at once: the founding stage does not let the event loop run.
  virtual void repaintBusyState() = 0;
  // The end of a branch stage, paused or not: the lists and counters show the sample.
  virtual void showResults(const duz::SurvivalCount& survival) = 0;
  // The "存続家" list and its counters alone.
  virtual void showSurvivors(const duz::SurvivalCount& survival) = 0;
  virtual duz::BoxTexts collectBoxTexts() const = 0;
  virtual void writeBoxTexts(const duz::BoxTexts& texts) = 0;
};

// The screen cursor over every window of the program: the arrow is the normal one (no override),
// any other shape replaces the override held here. At most one override is ever held, so no
// sequence of calls can leave the cursor stuck.
class ScreenCursor {
 public:
  ScreenCursor() = default;
  ~ScreenCursor();
  ScreenCursor(const ScreenCursor&) = delete;
  ScreenCursor& operator=(const ScreenCursor&) = delete;
  void set(Qt::CursorShape shape);
  Qt::CursorShape shape() const { return shape_; }

 private:
  bool overridden_ = false;
  Qt::CursorShape shape_ = Qt::ArrowCursor;
};

class RunController;

// What a run asks of the windows: the busy state, the progress bars and the popup with its
// counters, the results at the end of a branch stage, the memory-full caption with its beep, and
// keeping the windows alive between the persons of the branch stage and while the last steps of
// the operation name the dead and link the natal houses.
class GuiRunHost final : public duz::RunHost {
 public:
  explicit GuiRunHost(RunController& run) : run_(run) {}
  void table_full() override;
  void beep() override;
  // Processes pending events, but at most every few milliseconds: the branch stage calls this
  // before every person, far more often than the screen needs. The run's progress bar is brought
  // to the last position first.
  void yield() override;
  // Called for every branch house: the position is kept and shown on the bar at the next pass of
  // the event loop (at once when it is 0), since even a bar that does not repaint formats its text
  // to find that out.
  void progress(int position) override;
  // Shows the last position reported on the run's progress bar.
  void showProgress();
  void progress_counters(int houses, int persons) override;
  void settings_in_effect(const duz::BoxTexts& boxes) override;
  void stage_starts() override;
  void branch_stage_starts() override;
  void stage_ended(bool restore_caption) override;
  void results_ready(const duz::SurvivalCount& survival) override;
  void run_window_closes() override;
  void finishing(int32_t done, int32_t total) override;

  // The least time between two passes of the event loop in yield: short enough for the popup's
  // buttons to answer at once, long enough that the stage spends its time on persons.
  static constexpr std::int64_t kDefaultYieldIntervalMs = 15;
  // 0 passes on every call (tests that act between particular persons).
  void setYieldInterval(std::int64_t ms) { yieldIntervalMs_ = ms; }

 private:
  RunController& run_;
  int progress_ = 0;  // the last position reported
  int callsUnclocked_ = 0;  // calls of yield since it last read the clock
  bool clockDue_ = false;   // the next call of yield reads the clock
  QElapsedTimer sinceYield_;
  std::int64_t yieldIntervalMs_ = kDefaultYieldIntervalMs;
};

class RunController final : public QObject {
  Q_OBJECT
 public:
  // The controller sets `state` as the run goes (a stage: running; the last steps: finishing; after
  // them, or after a resumed stage: paused or idle). The windows that show the sample follow it.
  // `requests` are the store's, where closing the program asks a stage to stop.
  RunController(duz::Store& store, duz::RunRequests& requests, duz::Clock& clock, RunWindow& window, SampleState& state,
                QObject* parent = nullptr);

  void setPopup(TForm5* popup);
  TForm5* popup() const { return popup_; }

  // The whole create-sample operation. Refused (false) unless the sample is idle: the branch stage
  // lets events through, and a second run must not start inside it, over a paused one or while a
  // save reads the sample.
  bool createSample();
  // The busy state of a stage: the commands off, the hourglass, the progress bar shown.
  void st_bunnke();
  // The popup's resume: the busy state again and the branch stage on from where it paused. Not
  // while a save reads the sample.
  void resumeBranchStage();
  // Closing the program during a branch stage stops the stage, so that the program can end.
  void stopForClose();

  const duz::RunOutcome& lastOutcome() const { return outcome_; }
  bool runInProgress() const { return state_.runInProgress(); }
  GuiRunHost& host() { return host_; }
  ScreenCursor& cursor() { return cursor_; }
  duz::Store& store() { return store_; }
  RunWindow& window() { return window_; }

 private:
  friend class GuiRunHost;
  // The last steps of the operation (names, natal links) keep the window busy: the commands that
  // the end of the stage turned on are off again until they are done.
  void finishingStarts();
  void finishingEnds();

  duz::Store& store_;
  duz::RunRequests& requests_;
  duz::Clock& clock_;
  RunWindow& window_;
  SampleState& state_;
  TForm5* popup_ = nullptr;
  GuiRunHost host_;
  ScreenCursor cursor_;
  duz::RunOutcome outcome_;
  std::vector<std::pair<QWidget*, bool>> enabledBeforeFinishing_;
  Qt::CursorShape cursorBeforeFinishing_ = Qt::ArrowCursor;
};

}  // namespace duz::views
