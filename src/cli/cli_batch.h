#pragma once

// One batch of avbatch-cli on the batch runner: the workers run the jobs, and
// this object, on the main thread, drains the message queue every 120 ms as
// the window's pump does, printing a log line (or a JSON object) per finished
// job and the progress, and ends with the summary and the exit status.

#include "batch/batch_runner.h"
#include "batch/msg_queue.h"
#include "batch/planning.h"
#include "cli/job_report.h"
#include "cli/terminal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <memory>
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
  CliBatch(std::vector<PlannedJob> plan, std::vector<std::size_t> selected, int workers, bool json,
           Terminal &terminal);

  // Starts the workers and the pump; `finished` follows when the last worker
  // has ended.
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
  void poll();
  // Reports every message the workers have put so far; true when the last
  // worker has ended.
  bool take_messages();
  void report(const Msg &m);
  void finish();
  // The closing line, or the JSON summary.
  void write_summary(bool stopped);
  [[noreturn]] void abort_now(int exit_status);

  std::vector<PlannedJob> plan_;
  std::vector<std::size_t> selected_;
  int workers_;
  bool json_;
  Terminal &terminal_;

  std::shared_ptr<StopEvent> stop_ = std::make_shared<StopEvent>();
  std::shared_ptr<MsgQueue> queue_ = std::make_shared<MsgQueue>();
  int workers_left_ = 0;
  int progress_ = 0;
  Tally tally_;
  bool interrupted_ = false;
  QTimer timer_;
  QElapsedTimer clock_;
};

} // namespace avbatch::cli
