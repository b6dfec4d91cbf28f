#include "views/saving/sample_worker.h"

#include <QCoreApplication>
#include <sys/resource.h>

#include <algorithm>

namespace duz::views {
namespace {

// The worker thread's nice value, above the UI thread's 0.
constexpr int kNiceness = 5;

}  // namespace

SampleWorker::SampleWorker(SampleState& state, QObject* parent) : QObject(parent), state_(state) {
  progressTimer_.setInterval(100);
  connect(&progressTimer_, &QTimer::timeout, this, &SampleWorker::showProgress);
}

SampleWorker::~SampleWorker() {
  if (thread_ != nullptr) {
    thread_->wait();
    delete thread_;
  }
}

bool SampleWorker::start(Job job) {
  if (state_.runInProgress()) return false;
  queue_.push_back(std::move(job));
  if (active_) return true;
  active_ = true;
  before_ = state_.state();
  // Said before the work begins: a part that hears of it may queue a job of its own.
  state_.set(SampleState::State::Saving);
  next();
  return true;
}

bool SampleWorker::run(SampleWorker* worker, Job job) {
  if (worker != nullptr) return worker->start(std::move(job));
  job.work([](int64_t, int64_t) {});
  if (job.done) job.done();
  return true;
}

void SampleWorker::waitForIdle() {
  while (busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void SampleWorker::next() {
  while (!queue_.empty() && !queue_.front().context) queue_.pop_front();
  if (queue_.empty()) {
    active_ = false;
    phase_.clear();
    Q_EMIT phaseChanged(phase_);
    state_.set(before_);
    return;
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  done_ = 0;
  total_ = 0;
  phase_ = current_.phase;
  if (current_.bar) {
    current_.bar->setRange(0, 0);
    current_.bar->show();
  }
  thread_ = QThread::create([work = current_.work, this] {
    // Below the UI thread, and so are the threads the work starts (they inherit it): on a machine
    // of few cores the windows still get the processor first.
    setpriority(PRIO_PROCESS, 0, kNiceness);
    work([this](int64_t done, int64_t total) {
      done_ = done;
      total_ = total;
    });
  });
  connect(thread_, &QThread::finished, this, [this] {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    progressTimer_.stop();
    showProgress();  // where the work ended
    Job job = std::move(current_);
    current_ = {};
    if (job.bar) job.bar->hide();
    if (job.context && job.done) job.done();
    next();
  });
  Q_EMIT phaseChanged(phase_);
  progressTimer_.start();
  thread_->start();
}

void SampleWorker::showProgress() {
  QProgressBar* bar = current_.bar;
  const int64_t total = total_;
  if (bar == nullptr || total <= 0) return;
  if (bar->maximum() != 1000) bar->setRange(0, 1000);
  bar->setValue(static_cast<int>(std::min<int64_t>(done_, total) * 1000 / total));
}

}  // namespace duz::views
