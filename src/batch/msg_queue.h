#pragma once

#include <QString>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace avbatch {

// The one message format between worker threads and the window.
struct Msg {
  enum class Kind {
    Result,     // a job's result text (or "出错：" + message), for the log
    Progress,   // ("PROGRESS", n): n more jobs finished
    WorkerDone, // ("WORKER_DONE"): a worker's last message
  };
  Kind kind = Kind::Result;
  QString text; // Result only
  int n = 0;    // Progress only
  // Result only: the job's position in its batch's list (from 0), and how
  // long it ran, so that a report can name the job's files and time.
  std::size_t job = 0;
  double seconds = 0;

  static Msg result(QString text, std::size_t job = 0, double seconds = 0) {
    return {Kind::Result, std::move(text), 0, job, seconds};
  }
  static Msg progress(int n = 1) { return {Kind::Progress, {}, n}; }
  static Msg worker_done() { return {Kind::WorkerDone, {}, 0}; }
};

// Unbounded first-in-first-out queue for many producers and one consumer.
// put() never waits for the consumer; try_take() never waits for a producer.
class MsgQueue {
public:
  void put(Msg m) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(m));
  }

  std::optional<Msg> try_take() {
    std::lock_guard lock(mutex_);
    if (items_.empty())
      return std::nullopt;
    Msg m = std::move(items_.front());
    items_.pop_front();
    return m;
  }

private:
  std::mutex mutex_;
  std::deque<Msg> items_;
};

} // namespace avbatch
