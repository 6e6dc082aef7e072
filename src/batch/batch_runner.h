#pragma once

#include "batch/job.h"
#include "batch/msg_queue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace avbatch {

// Most worker threads one batch starts.
inline constexpr int DEFAULT_WORKERS = 4;

// The log's last line when Stop kept jobs of a batch from running.
inline constexpr const char *STOP_NOTICE = "用户触发停止：剩余任务已跳过。";

// The stop flag: set by Stop on the window's thread, tested by the workers
// before each job.
class StopEvent {
public:
  void set() { flag_.store(true); }
  void clear() { flag_.store(false); }
  bool is_set() const { return flag_.load(); }

private:
  std::atomic<bool> flag_{false};
};

// One batch's job list and its next-job index, shared by that batch's workers
// only. Jobs are handed out in list order, each exactly once.
class Batch {
public:
  explicit Batch(std::vector<Job> jobs) : jobs_(std::move(jobs)) {}

  struct Handout {
    std::size_t index; // the job's position in the list
    Job job;
  };
  // The next job, or nothing when the list is exhausted. The lock is held
  // only while the index moves, never while a job runs.
  std::optional<Handout> next_job();

  std::size_t size() const { return jobs_.size(); }

private:
  const std::vector<Job> jobs_;
  std::size_t index_ = 0;
  std::mutex index_lock_;
};

// The loop of one worker thread: take jobs until the list is exhausted, the
// stop flag is set or the program is ending (see kill_running_tools); after
// each job put its result text then a progress message; end with a
// worker-done message. A throwing job becomes the text "出错：" + its message
// (run_job); nothing escapes.
// Runs one job: its result text, or "出错：" + the message of what it threw.
QString run_job(const Job &job);

void worker(Batch &batch, const StopEvent &stop, MsgQueue &queue);

// Starts `count` background threads running worker(). Each thread holds the
// shared objects, so they outlive whoever started the batch.
void start_workers(const std::shared_ptr<Batch> &batch, int count,
                   const std::shared_ptr<StopEvent> &stop, const std::shared_ptr<MsgQueue> &queue);

} // namespace avbatch
