#include "cli/cli_batch.h"

#include "batch/finished_skip.h"
#include "batch/program_end.h"
#include "cli/cli_words.h"

#include "media_files/pending_files.h"
#include "media_ops/process_runner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace avbatch::cli {

namespace {

// As often as the window's pump.
constexpr int POLL_INTERVAL_MS = 120;

} // namespace

CliBatch::CliBatch(std::vector<PlannedJob> plan, std::vector<std::size_t> selected, int workers,
                   bool json, Terminal &terminal)
    : plan_(std::move(plan)), selected_(std::move(selected)), workers_(workers), json_(json),
      terminal_(terminal) {
  tally_.planned = int(selected_.size());
  timer_.setInterval(POLL_INTERVAL_MS);
  connect(&timer_, &QTimer::timeout, this, &CliBatch::poll);
}

void CliBatch::start() {
  std::vector<Job> jobs;
  for (std::size_t i : selected_)
    jobs.push_back(plan_[i].run);
  auto batch = std::make_shared<Batch>(std::move(jobs));
  workers_left_ = std::min<int>(workers_, int(batch->size()));
  clock_.start();
  terminal_.show_progress(progress_text(0, tally_.planned, 0));
  start_workers(batch, workers_left_, stop_, queue_);
  if (workers_left_ == 0) {
    QTimer::singleShot(0, this, &CliBatch::finish);
    return;
  }
  timer_.start();
}

void CliBatch::poll() {
  const bool ended = take_messages();
  terminal_.show_progress(progress_text(progress_, tally_.planned, clock_.elapsed() / 1000.0));
  if (ended)
    finish();
}

bool CliBatch::take_messages() {
  bool ended = false;
  while (std::optional<Msg> m = queue_->try_take()) {
    switch (m->kind) {
    case Msg::Kind::Result:
      report(*m);
      break;
    case Msg::Kind::Progress:
      progress_ += m->n != 0 ? m->n : 1;
      break;
    case Msg::Kind::WorkerDone:
      ended = --workers_left_ <= 0;
      break;
    }
  }
  return ended;
}

void CliBatch::report(const Msg &m) {
  const std::size_t index = selected_.at(m.job);
  const PlannedJob &job = plan_[index];
  const QString text = in_cli_words(m.text);
  tally_.add(outcome_of(text));
  if (is_skipped_finished_text(text))
    ++tally_.skipped_finished;
  if (json_)
    terminal_.out(job_json(job, index, text, m.seconds) + '\n');
  else
    terminal_.out(text + '\n');
}

void CliBatch::finish() {
  timer_.stop();
  terminal_.end_progress();
  // As the window: a stop that kept jobs from running is noted in the log.
  const bool stopped = stop_->is_set() && progress_ < tally_.planned;
  if (stopped && !json_)
    terminal_.out(QString::fromUtf8(STOP_NOTICE) + '\n');
  write_summary(stopped);
  int status = tally_.failed > 0 ? EXIT_SOME_FAILED : EXIT_ALL_DONE;
  if (interrupted_)
    status = EXIT_INTERRUPTED;
  emit finished(status);
}

void CliBatch::write_summary(bool stopped) {
  terminal_.out((json_ ? summary_json(tally_, stopped) : summary_line(tally_, stopped)) + '\n');
}

void CliBatch::on_signal(int signal_number) {
  if (signal_number == SIGINT && !interrupted_) {
    interrupted_ = true;
    stop_->set();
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
  take_messages();
  write_summary(progress_ < tally_.planned);
  terminal_.err(QStringLiteral("已中止：正在结束运行中的 ffmpeg 并删除临时文件。\n"));
  end_program_now(exit_status);
}

} // namespace avbatch::cli
