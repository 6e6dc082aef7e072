#include "cli/cli_batch.h"

#include "batch/program_end.h"
#include "cli/cli_words.h"
#include "cli/console.h"
#include "cli/job_report.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace avbatch::cli {

namespace {

// How often the progress line's clock is redrawn.
constexpr int CLOCK_INTERVAL_MS = 120;

} // namespace

CliBatch::CliBatch(std::vector<PlannedJob> plan, std::vector<std::size_t> selected, int workers,
                   bool json, bool quiet, Terminal &terminal)
    : plan_(std::move(plan)), selected_(std::move(selected)), json_(json), quiet_(quiet),
      failures_to_stderr_(!stdout_is_terminal()), terminal_(terminal) {
  batch_.set_worker_limit(workers);
  clock_timer_.setInterval(CLOCK_INTERVAL_MS);
  connect(&clock_timer_, &QTimer::timeout, this, &CliBatch::show_progress);
  connect(&batch_, &Batch::job_finished, this, &CliBatch::report);
  connect(&batch_, &Batch::finished, this, &CliBatch::finish);
}

void CliBatch::start() {
  std::vector<Job> jobs;
  for (std::size_t i : selected_)
    jobs.push_back(job_of(plan_[i]));
  clock_.start();
  terminal_.show_progress(progress_text(0, int(jobs.size()), 0));
  batch_.start(std::move(jobs));
  clock_timer_.start();
}

void CliBatch::report(const FinishedJob &job) {
  const std::size_t index = selected_.at(job.index);
  FinishedJob shown = job;
  shown.result.log_text = cli_log_text(job.result);
  const bool failed = job.result.outcome == JobOutcome::Failed;
  if (failed && failures_to_stderr_)
    terminal_.err(shown.result.log_text + '\n');
  if (quiet_ && !failed) {
    show_progress();
    return;
  }
  if (json_)
    terminal_.out(job_json(plan_[index], index, shown) + '\n');
  else
    terminal_.out(shown.result.log_text + '\n');
  show_progress();
}

void CliBatch::show_progress() {
  terminal_.show_progress(progress_text(batch_.counts().finished(), batch_.counts().planned,
                                        clock_.elapsed() / 1000.0));
}

void CliBatch::finish(const BatchCounts &counts, bool stopped) {
  clock_timer_.stop();
  terminal_.end_progress();
  // As the window: a stop that kept jobs from running is noted in the log.
  if (stopped && !json_)
    terminal_.out(QString::fromUtf8(STOP_NOTICE) + '\n');
  write_summary(counts, stopped);
  int status = counts.failed > 0 ? EXIT_SOME_FAILED : EXIT_ALL_DONE;
  if (interrupted_)
    status = EXIT_INTERRUPTED;
  emit finished(status);
}

void CliBatch::write_summary(const BatchCounts &counts, bool stopped) {
  terminal_.out((json_ ? summary_json(counts, stopped) : summary_line(counts, stopped)) + '\n');
}

void CliBatch::on_signal(int signal_number) {
  if (signal_number == SIGINT && !interrupted_) {
    interrupted_ = true;
    batch_.stop();
    terminal_.err(QStringLiteral("正在停止：不再开始新的文件，正在处理的文件完成后结束"
                                 "（再按一次 Ctrl-C 立即中止）。\n"));
    return;
  }
  abort_now(signal_number == SIGINT ? EXIT_INTERRUPTED : 128 + signal_number);
}

void CliBatch::abort_now(int exit_status) {
  // As closing the window: no tool outlives the program and no half-written
  // file stays behind. Workers still inside a job are abandoned.
  terminal_.end_progress();
  // What finished before the signal is on disk: it is logged, and the
  // summary counts the jobs cut short as not run.
  batch_.report_finished_jobs();
  write_summary(batch_.counts(), batch_.counts().not_run() > 0);
  terminal_.err(QStringLiteral("已中止：正在结束运行中的 ffmpeg 并删除临时文件。\n"));
  end_program_now(exit_status);
}

} // namespace avbatch::cli
