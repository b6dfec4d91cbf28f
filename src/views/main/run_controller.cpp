#include "views/main/run_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include "platform/tdatetime.h"
#include "population/limits.h"
#include "population/run_requests.h"
#include "views/main/progress_popup.h"

namespace duz::views {

namespace {

// The last steps report every item; the bar is moved at most this many times per step.
constexpr int32_t kFinishingSteps = 200;
// yield reads the clock on every this many calls.
constexpr int kCallsPerClockRead = 64;

}  // namespace

// ---- screen cursor ----------------------------------------------------------------------------

ScreenCursor::~ScreenCursor() {
  if (overridden_) QGuiApplication::restoreOverrideCursor();
}

void ScreenCursor::set(Qt::CursorShape shape) {
  shape_ = shape;
  if (shape == Qt::ArrowCursor) {
    if (overridden_) QGuiApplication::restoreOverrideCursor();
    overridden_ = false;
  } else if (overridden_) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    overridden_ = true;
  }
}

// ---- run host ---------------------------------------------------------------------------------

void GuiRunHost::table_full() {
  run_.window().setCreateCaption(QStringLiteral("メモリオーバー"));
  QApplication::beep();
}

void GuiRunHost::beep() { QApplication::beep(); }

void GuiRunHost::yield() {
  // Reading the clock costs more than many a call's work between two calls: after the first pass,
  // it is read once in a few calls.
  if (sinceYield_.isValid() && yieldIntervalMs_ > 0 && !clockDue_ && ++callsUnclocked_ < kCallsPerClockRead) return;
  clockDue_ = false;
  callsUnclocked_ = 0;
  if (sinceYield_.isValid() && sinceYield_.elapsed() < yieldIntervalMs_) return;
  sinceYield_.start();
  showProgress();
  QCoreApplication::processEvents();
}

void GuiRunHost::progress(int position) {
  progress_ = position;
  if (position == 0) showProgress();
}

void GuiRunHost::showProgress() {
  // QProgressBar repaints at once only when the filled part grows visibly.
  QProgressBar* bar = run_.window().runProgressBar();
  if (bar->maximum() != duz::kProgressRange || bar->minimum() != 0) bar->setRange(0, duz::kProgressRange);
  if (bar->value() != progress_) bar->setValue(progress_);
}

void GuiRunHost::progress_counters(int houses, int persons) {
  if (TForm5* popup = run_.popup()) popup->showCounters(houses, persons);
}

void GuiRunHost::settings_in_effect(const duz::BoxTexts& boxes) { run_.window().writeBoxTexts(boxes); }

void GuiRunHost::stage_starts() { run_.st_bunnke(); }

void GuiRunHost::branch_stage_starts() {
  if (TForm5* popup = run_.popup()) popup->showForBranchStage();
}

void GuiRunHost::stage_ended(bool restore_caption) {
  RunWindow& w = run_.window();
  w.runProgressBar()->hide();
  w.hideRecordWindow();
  for (QWidget* c : w.stageCommands()) c->setEnabled(true);
  w.chartCommand()->setEnabled(true);
  // Not restored, the caption tells that the person table is full. A stage can also end on a
  // table filled to its last record without ever overflowing it, before anything said so: the
  // caption would still read "作成中" on an idle window.
  w.setCreateCaption(restore_caption ? QStringLiteral("ｻﾝﾌﾟﾙ作成") : QStringLiteral("メモリオーバー"));
  // The sample stays in use: the run's last steps (or the resume's end) follow before control
  // returns to the event loop, and the windows that show the sample wait for them.
}

void GuiRunHost::results_ready(const duz::SurvivalCount& survival) {
  run_.window().showResults(survival);
  run_.cursor().set(Qt::ArrowCursor);
}

void GuiRunHost::run_window_closes() {
  if (TForm5* popup = run_.popup()) popup->hide();
  run_.window().runProgressBar()->hide();
}

void GuiRunHost::finishing(int32_t done, int32_t total) {
  if (run_.state_.state() != SampleState::State::Finishing) run_.finishingStarts();
  QProgressBar* bar = run_.window().listProgressBar();
  // A step reports every item or a window of items at a time: the bar moves when it would move
  // visibly, and again from 0 when the next step begins.
  const int32_t step = std::max<int32_t>(1, total / kFinishingSteps);
  if (bar->maximum() != std::max(total, 1)) bar->setRange(0, std::max(total, 1));
  if (done < bar->value() || done - bar->value() >= step) {
    bar->setValue(done);
    // A step that reports a window of items at a time calls seldom: each move of the bar reads
    // the clock.
    clockDue_ = true;
  }
  yield();
}

// ---- controller -------------------------------------------------------------------------------

RunController::RunController(duz::Store& store, duz::RunRequests& requests, duz::Clock& clock, RunWindow& window,
                             SampleState& state, QObject* parent)
    : QObject(parent),
      store_(store),
      requests_(requests),
      clock_(clock),
      window_(window),
      state_(state),
      host_(*this) {}

void RunController::setPopup(TForm5* popup) {
  popup_ = popup;
  if (!popup_) return;
  connect(popup_, &TForm5::screenCursorWanted, this, [this](Qt::CursorShape s) { cursor_.set(s); });
  connect(popup_, &TForm5::resumeWanted, this, &RunController::resumeBranchStage);
  // At a pause the worker may read the sample (the windows left open are refilled): no resume
  // until it is done.
  connect(&state_, &SampleState::changed, popup_,
          [this] { popup_->setResumeEnabled(state_.state() != SampleState::State::Saving); });
}

bool RunController::createSample() {
  if (!state_.idle()) return false;
  state_.set(SampleState::State::Running);
  window_.setCreateCaption(QStringLiteral("作成中"));
  duz::BoxTexts boxes = window_.collectBoxTexts();
  outcome_ = duz::create_sample(store_, host_, boxes, clock_);
  host_.showProgress();
  if (outcome_.founding_complete) {
    // The lines were judged at the end of the branch stage; the natal links made since can end a
    // line, and the list must say of every house what its member grid says.
    window_.showSurvivors({outcome_.extinct, outcome_.surviving, outcome_.surviving_houses});
  }
  if (state_.state() == SampleState::State::Finishing) finishingEnds();
  state_.set(outcome_.paused ? SampleState::State::Paused : SampleState::State::Idle);
  if (!outcome_.founding_complete) {
    // The person table filled before the founding houses were made: no branch stage ran, so
    // nothing ended the busy state. The sample is cut short and the lists show the previous one,
    // so only a new run is offered: the create-sample button (still reading "メモリオーバー")
    // and the settings to change for it.
    window_.createCommand()->setEnabled(true);
    window_.settingsCommand()->setEnabled(true);
    cursor_.set(Qt::ArrowCursor);
  }
  return true;
}

void RunController::st_bunnke() {
  window_.hideRecordWindow();
  for (QWidget* w : window_.stageCommands()) w->setEnabled(false);
  cursor_.set(Qt::WaitCursor);
  window_.runProgressBar()->show();
  window_.repaintBusyState();
}

void RunController::resumeBranchStage() {
  if (state_.runInProgress()) {
    // Paused and resumed between two persons: the stage never stopped and goes on by itself.
    st_bunnke();
    return;
  }
  if (state_.state() == SampleState::State::Saving) return;
  state_.set(SampleState::State::Running);
  st_bunnke();
  duz::resume_branch_stage(store_, host_, outcome_);
  host_.showProgress();
  state_.set(outcome_.paused ? SampleState::State::Paused : SampleState::State::Idle);
}

void RunController::stopForClose() {
  if (state_.runInProgress()) requests_.AbortRequested = 1;
}

void RunController::finishingStarts() {
  state_.set(SampleState::State::Finishing);
  enabledBeforeFinishing_.clear();
  std::vector<QWidget*> commands = window_.stageCommands();
  commands.push_back(window_.chartCommand());
  for (QWidget* w : commands) {
    enabledBeforeFinishing_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
  cursorBeforeFinishing_ = cursor_.shape();
  cursor_.set(Qt::WaitCursor);
  window_.listProgressBar()->setValue(0);
  window_.listProgressBar()->show();
  window_.repaintBusyState();
}

void RunController::finishingEnds() {
  for (auto [w, enabled] : enabledBeforeFinishing_) w->setEnabled(enabled);
  enabledBeforeFinishing_.clear();
  window_.listProgressBar()->hide();
  cursor_.set(cursorBeforeFinishing_);
}

}  // namespace duz::views
