/*
 * Runs a job list on detached threads and brings the results back to the thread of the batch
 * object. Workers touch only the shared Run: each takes an index under its mutex, runs the job
 * unlocked and queues the result. One queued deliver() call then empties that queue, updates the
 * counts and emits the signals. counts_ and running_ have no lock, so start(), stop() and the
 * reporting calls belong on the object's thread. The functions at the end turn counts and times
 * into log text.
 */
#include "batch/batch.h"

#include "media_ops/process_runner.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

namespace avbatch {

// A result found finished before raises skipped_finished on top of its outcome's counter, which is
// why finished() leaves that field out of its sum.
void BatchCounts::add(const JobResult &result) {
  if (result.finished_before)
    ++skipped_finished;
  switch (result.outcome) {
  case JobOutcome::Done:
    ++done;
    break;
  case JobOutcome::Skipped:
    ++skipped;
    break;
  case JobOutcome::Failed:
    ++failed;
    break;
  }
}

// What one batch's worker threads share with the batch object. The workers
// hold it, so it outlives the object when the program ends mid-batch.
struct Batch::Run {
  explicit Run(std::vector<Job> list) : jobs(std::move(list)) {}

  // Const, so workers read their job from it without the lock.
  const std::vector<Job> jobs;
  // Atomic because workers test it outside the mutex.
  std::atomic<bool> stop{false};

  std::mutex mutex;                // guards everything below
  std::size_t next = 0;            // the next job to hand out
  std::deque<FinishedJob> results; // handed over, not yet delivered
  int workers = 0;                 // worker threads that have not ended
  // True from posting a deliver() call until that call has taken the results, so at most one is
  // pending per run.
  bool delivery_requested = false;
  bool end_reported = false;
  Batch *receiver = nullptr; // null once the batch object has gone
};

Batch::Batch(QObject *parent) : QObject(parent) {}

Batch::~Batch() {
  if (run_) {
    // Workers read receiver and post to it under this same lock, so once it is null none of them
    // can post to the dying object.
    std::lock_guard lock(run_->mutex);
    run_->receiver = nullptr;
  }
}

void Batch::set_worker_limit(int workers) {
  // With a limit of 0, start() would report the end of a non-empty list without running it.
  worker_limit_ = std::max(workers, 1);
}

bool Batch::stop_requested() const {
  return run_ && run_->stop.load();
}

bool Batch::start(std::vector<Job> jobs) {
  if (running_)
    return false;
  if (run_) {
    std::lock_guard lock(run_->mutex);
    run_->receiver = nullptr;
  }
  run_ = std::make_shared<Run>(std::move(jobs));
  counts_ = BatchCounts{};
  counts_.planned = static_cast<int>(run_->jobs.size());
  running_ = true;
  // A limit of 4 and 3 jobs give 3 threads; an empty list gives 0, and then no worker exists to
  // request the final delivery.
  const int workers = std::min(worker_limit_, counts_.planned);
  {
    std::lock_guard lock(run_->mutex);
    run_->receiver = this;
    // Set in full before the first thread starts, so a worker that ends quickly cannot bring the
    // count to 0 while others are still to be launched.
    run_->workers = workers;
    if (workers == 0)
      request_delivery(run_); // nothing to run: the end alone
  }
  for (int i = 0; i < workers; ++i)
    std::thread([run = run_] { work(run); }).detach();
  return true;
}

void Batch::stop() {
  if (running_)
    run_->stop = true;
}

void Batch::report_finished_jobs() {
  if (!run_)
    return;
  std::deque<FinishedJob> results;
  {
    std::lock_guard lock(run_->mutex);
    // Swapping empties the shared queue, so a later deliver() cannot count these jobs again, and
    // the slots run without holding up the workers.
    results.swap(run_->results);
  }
  for (const FinishedJob &job : results) {
    counts_.add(job.result);
    emit job_finished(job);
  }
}

void Batch::work(const std::shared_ptr<Run> &run) {
  // Once the program is ending no job may begin: it would write files after
  // the leftovers of the running ones have been removed.
  while (!run->stop && !program_ending()) {
    std::size_t index = 0;
    {
      std::lock_guard lock(run->mutex);
      if (run->next >= run->jobs.size())
        break;
      index = run->next++;
    }
    const auto started = std::chrono::steady_clock::now();
    JobResult result = run_job(run->jobs[index]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::lock_guard lock(run->mutex);
    run->results.push_back({index, std::move(result), took.count()});
    request_delivery(run);
  }
  // Every way out of the loop has released its own lock by now. Results are queued before this
  // count drops, so the delivery that sees 0 also takes the last of them.
  std::lock_guard lock(run->mutex);
  --run->workers;
  request_delivery(run);
}

void Batch::request_delivery(const std::shared_ptr<Run> &run) {
  if (run->delivery_requested || !run->receiver)
    return;
  run->delivery_requested = true;
  // Queued to the object's thread; dropped with the object should it go
  // before the call arrives.
  Batch *receiver = run->receiver;
  // Must be queued: start() gets here on the object's own thread with the mutex held, and a direct
  // deliver() would lock it a second time.
  QMetaObject::invokeMethod(
      receiver, [receiver, run] { receiver->deliver(run); }, Qt::QueuedConnection);
}

void Batch::deliver(const std::shared_ptr<Run> &run) {
  // A call left over from an earlier run must not touch the current counts.
  if (run != run_)
    return;
  std::deque<FinishedJob> results;
  bool ended = false;
  {
    std::lock_guard lock(run->mutex);
    results.swap(run->results);
    // Reset under the same lock as the swap: a result pushed afterwards then requests a new call
    // instead of waiting for one that has already run.
    run->delivery_requested = false;
    ended = run->workers == 0 && !run->end_reported;
    run->end_reported = run->end_reported || ended;
  }
  for (const FinishedJob &job : results) {
    counts_.add(job.result);
    emit job_finished(job);
  }
  if (!ended)
    return;
  running_ = false;
  // A stop that came too late to hold anything back is not reported as one: 7 of 10 finished gives
  // true, 10 of 10 gives false.
  emit finished(counts_, run->stop && counts_.finished() < counts_.planned);
}

QString summary_line(const BatchCounts &counts, bool stopped) {
  const QString finished = counts.skipped_finished > 0
                               ? QStringLiteral("（其中已完成 %1 个）").arg(counts.skipped_finished)
                               : QString();
  QString line = QStringLiteral("共 %1 个任务：完成 %2 个，跳过 %3 个%4，失败 %5 个")
                     .arg(counts.planned)
                     .arg(counts.done)
                     .arg(counts.skipped)
                     .arg(finished)
                     .arg(counts.failed);
  if (stopped)
    line += QStringLiteral("，未运行 %1 个（已停止）").arg(counts.not_run());
  return line;
}

QString clock_text(double seconds) {
  // Rounding the total before splitting it keeps seconds below 60: 59.6 becomes 60 and prints
  // "1:00". Negative input counts as 0.
  const long long s = std::llround(std::max(seconds, 0.0));
  const long long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(sec, 2, 10, QChar('0'));
  return QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QChar('0'));
}

QString progress_text(int finished, int total, double elapsed_seconds) {
  // Integer division rounds down, so 2 of 3 shows 66% and 100% appears only when all are finished;
  // an empty batch counts as 100%.
  const int percent = total > 0 ? finished * 100 / total : 100;
  const QString remaining = finished > 0
                                ? clock_text(elapsed_seconds / finished * (total - finished))
                                : QStringLiteral("--:--");
  return QStringLiteral("进度 %1/%2（%3%）  已用 %4  预计剩余 %5")
      .arg(finished)
      .arg(total)
      .arg(percent)
      .arg(clock_text(elapsed_seconds), remaining);
}

} // namespace avbatch
