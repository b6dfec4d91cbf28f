// Whether the sample is in use: the one place that knows whether a run is making it, a paused run
// holds it, its last steps are naming the dead, or a worker thread is reading it. The run
// controller and the sample worker set it; every other part asks it before touching the sample and
// hears of every change through changed().
#pragma once

#include <QObject>

#include <functional>

namespace duz::views {

class SampleState final : public QObject {
  Q_OBJECT
 public:
  enum class State {
    Idle,       // no run, no save: the sample may be read, shown and changed
    Running,    // a stage of a run is making the sample (the branch stage lets events through)
    Paused,     // a branch stage paused: the sample is half made and the popup offers to resume
    Finishing,  // the run's last steps (names, natal links) are writing the sample
    Saving,     // a worker thread reads the sample (a save, the register's listing, the statistics)
  };
  Q_ENUM(State)

  explicit SampleState(QObject* parent = nullptr) : QObject(parent) {}

  State state() const { return state_; }
  // Nothing uses the sample: a run may start, a save may begin, a request may read it.
  bool idle() const { return state_ == State::Idle; }
  // A run is on the call stack: a stage or the last steps.
  bool runInProgress() const { return state_ == State::Running || state_ == State::Finishing; }

  // For the run controller and the sample worker: the new state, announced when it differs.
  void set(State state);

 Q_SIGNALS:
  void changed(duz::views::SampleState::State state);

 private:
  State state_ = State::Idle;
};

// How a window that shows the sample follows it: `rewriting` when a run starts rewriting the sample
// (a stage or the run's last steps), `rewritten` once when it has stopped (the run ended, or paused
// with its lists shown and its dead named). A save only reads the sample and changes nothing
// shown. The calls end with `context`.
void follow_sample(const SampleState& state, QObject* context, std::function<void()> rewriting,
                   std::function<void()> rewritten);

}  // namespace duz::views
