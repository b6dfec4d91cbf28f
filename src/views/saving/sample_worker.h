// Work that reads the sample on a worker thread while the windows stay responsive: listing the
// death register, computing the statistics, writing a file. Jobs run one after another; from the
// first job queued until the last one has ended the sample state is "saving", so that nothing
// changes the store meanwhile (no run starts or resumes, no chart request is served), and then it
// is what it was before (idle, or a paused run).
//
// A job's work runs on the worker thread, below the UI thread's priority, and only reads the
// store; what it makes is handed to its `done`, called on the UI thread once the work has
// returned. A progress bar given with the job is shown while it runs: busy until the work reports
// how far it is, then moving with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "views/main/sample_state.h"

namespace duz::views {

class SampleWorker final : public QObject {
  Q_OBJECT
 public:
  // How far a job's work is: `done` of `total` steps, callable from the worker thread.
  using Progress = std::function<void(int64_t done, int64_t total)>;

  struct Job {
    // What is being done, for the indicators ("過去帳を作成しています").
    QString phase;
    std::function<void(const Progress&)> work;
    std::function<void()> done;
    // The job is dropped (its work not begun, its `done` not called) once `context` is gone.
    QPointer<QObject> context;
    QPointer<QProgressBar> bar;
  };

  explicit SampleWorker(SampleState& state, QObject* parent = nullptr);
  // Waits for the job under way: the store outlives the worker, the thread may not.
  ~SampleWorker() override;

  // Queues the job. Refused (false) while a run rewrites the sample.
  bool start(Job job);
  // Queues the job on `worker`; without one (a window made on its own) runs it at once on the
  // calling thread.
  static bool run(SampleWorker* worker, Job job);
  // A job is running or queued.
  bool busy() const { return active_; }
  // The phase of the job under way; empty when none is.
  QString phase() const { return phase_; }
  const SampleState& state() const { return state_; }
  // Runs the event loop until no job is left (tests, and the program's end).
  void waitForIdle();

 Q_SIGNALS:
  // The phase of the job that begins; empty once the last job has ended.
  void phaseChanged(const QString& phase);

 private:
  void next();
  void showProgress();

  SampleState& state_;
  SampleState::State before_ = SampleState::State::Idle;
  // From the first job queued until the last one's `done` has returned.
  bool active_ = false;
  std::deque<Job> queue_;
  Job current_;
  QThread* thread_ = nullptr;
  QString phase_;
  QTimer progressTimer_;
  // Written by the work, read by the progress timer.
  std::atomic<int64_t> done_{0};
  std::atomic<int64_t> total_{0};
};

}  // namespace duz::views
