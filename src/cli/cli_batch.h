#pragma once

// One batch of avbatch-cli: the Batch runs the jobs, and this object prints
// a log line (or a JSON object) per finished job it reports, keeps the
// progress line on standard error up to date, and ends with the summary and
// the exit status.

#include "batch/batch.h"
#include "batch/planning.h"
#include "cli/terminal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <vector>

namespace avbatch::cli {

// Exit statuses.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_NO_FFMPEG = 3;
inline constexpr int EXIT_INTERRUPTED = 130; // 128 + SIGINT

class CliBatch : public QObject {
  Q_OBJECT
public:
  // Runs the jobs of `plan` at the positions `selected`, in that order.
  // With `quiet` only failed jobs are reported, then the summary. A failed
  // job's line goes to standard error too when standard output is no
  // terminal, so that a redirected run still shows why it failed.
  CliBatch(std::vector<PlannedJob> plan, std::vector<std::size_t> selected, int workers, bool json,
           bool quiet, Terminal &terminal);

  // Starts the batch; `finished` follows when its last worker has ended.
  void start();

  // A termination signal: the first SIGINT stops the handing-out of jobs
  // (running ones finish); a second SIGINT, or SIGTERM or SIGHUP, ends the
  // program at once: the jobs finished so far are logged and the summary
  // written, then the running tools are killed and the temporary files
  // removed.
  void on_signal(int signal_number);

signals:
  void finished(int exit_status);

private:
  void report(const FinishedJob &job);
  void show_progress();
  void finish(const BatchCounts &counts, bool stopped);
  // The closing line, or the JSON summary.
  void write_summary(const BatchCounts &counts, bool stopped);
  [[noreturn]] void abort_now(int exit_status);

  std::vector<PlannedJob> plan_;
  std::vector<std::size_t> selected_;
  bool json_;
  bool quiet_;
  bool failures_to_stderr_;
  Terminal &terminal_;

  Batch batch_;
  bool interrupted_ = false;
  // Redraws the progress line so that its clock runs between two jobs.
  QTimer clock_timer_;
  QElapsedTimer clock_;
};

} // namespace avbatch::cli
