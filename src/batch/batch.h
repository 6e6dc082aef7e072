#pragma once

// One batch run, which both front ends observe: worker threads take the jobs
// in list order, each exactly once, and the batch reports every finished job
// and then its end through signals on the thread the batch object lives on.
// The window and avbatch-cli only paint or print what it reports.

#include "batch/job.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

namespace avbatch {

// Most worker threads one batch starts.
inline constexpr int DEFAULT_WORKERS = 4;

// The log's last line when Stop kept jobs of a batch from running.
inline constexpr const char *STOP_NOTICE = "用户触发停止：剩余任务已跳过。";

// One job of a batch that has run.
struct FinishedJob {
  std::size_t index = 0; // its position in the batch's list, from 0
  JobResult result;
  double seconds = 0; // how long it ran
};

// What became of a batch's jobs so far.
struct BatchCounts {
  int planned = 0; // jobs in the batch
  int done = 0;
  int skipped = 0;
  int failed = 0;
  // Of the skipped: their finished result was already there.
  int skipped_finished = 0;

  void add(const JobResult &result);
  int finished() const { return done + skipped + failed; }
  int not_run() const { return planned - finished(); }
};

// The line that closes a batch's log, in the window and on the command
// line: "共 N 个任务：完成 a 个，跳过 b 个，失败 c 个", with "（其中已完成 e 个）"
// after the skipped when some were skipped as finished, and, after a stop,
// "，未运行 d 个（已停止）".
QString summary_line(const BatchCounts &counts, bool stopped);

// A batch on its way: "进度 3/10（30%）  已用 0:12  预计剩余 0:28"; the
// remaining time is estimated from the mean time per finished job and shown
// as "--:--" until one has finished.
QString progress_text(int finished, int total, double elapsed_seconds);

// "0:07", "12:34", "1:02:03".
QString clock_text(double seconds);

class Batch : public QObject {
  Q_OBJECT
public:
  explicit Batch(QObject *parent = nullptr);
  // Running workers go on with their job, and report to nobody.
  ~Batch() override;
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;

  // The most worker threads a batch started from now on uses (at least 1).
  void set_worker_limit(int workers);
  int worker_limit() const { return worker_limit_; }

  // Starts `jobs` on as many threads as the limit allows and there are jobs,
  // and returns at once; job_finished follows for every job that runs, then
  // finished (also for an empty list). Refused, returning false, while an
  // earlier batch has not reported its end: one batch's counts are never
  // mixed with another's. The worker threads are detached and hold what
  // they need, so closing the program never waits for them.
  bool start(std::vector<Job> jobs);

  // No job begins from now on; the running ones finish and are reported.
  // Without a running batch it changes nothing: the next start begins afresh.
  void stop();

  // Reports at once, on the calling thread (the object's), the jobs that
  // finished but have not been reported yet; the end is left to its own
  // call. For a program that ends at once and says first what was done.
  void report_finished_jobs();

  // From start until finished has been emitted.
  bool is_running() const { return running_; }
  // Whether stop() was called during the current (or last) batch.
  bool stop_requested() const;
  // The counts of the current (or last) batch.
  const BatchCounts &counts() const { return counts_; }

signals:
  // A job has finished, in the order the workers finished them.
  void job_finished(const avbatch::FinishedJob &job);
  // Every worker has ended. `stopped`: stop() kept jobs from running.
  void finished(const avbatch::BatchCounts &counts, bool stopped);

private:
  struct Run;
  // The loop of one worker thread: take jobs until the list is exhausted,
  // stop() was called or the program is ending (see kill_running_tools),
  // handing each result over to the batch object.
  static void work(const std::shared_ptr<Run> &run);
  // Makes sure a call of deliver() is on its way to the batch object's
  // thread; many results handed over meanwhile travel together. The run's
  // lock is held.
  static void request_delivery(const std::shared_ptr<Run> &run);
  // Takes the results the workers have handed over since the last call and
  // reports them, and the end when every worker has ended.
  void deliver(const std::shared_ptr<Run> &run);

  int worker_limit_ = DEFAULT_WORKERS;
  std::shared_ptr<Run> run_;
  BatchCounts counts_;
  bool running_ = false;
};

} // namespace avbatch
