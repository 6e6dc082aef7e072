#include "batch/batch_runner.h"

#include "media_ops/process_runner.h"

#include <chrono>
#include <exception>
#include <thread>

namespace avbatch {

std::optional<Batch::Handout> Batch::next_job() {
  std::lock_guard lock(index_lock_);
  if (index_ >= jobs_.size())
    return std::nullopt;
  const std::size_t i = index_++;
  return Handout{i, jobs_[i]};
}

QString run_job(const Job &job) {
  try {
    return job();
  } catch (const std::exception &e) {
    return QStringLiteral("出错：") + QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("出错：");
  }
}

void worker(Batch &batch, const StopEvent &stop, MsgQueue &queue) {
  // Once the program is ending no job may begin: it would write files after
  // the leftovers of the running ones have been removed.
  while (!stop.is_set() && !program_ending()) {
    std::optional<Batch::Handout> next = batch.next_job();
    if (!next)
      break;
    const auto started = std::chrono::steady_clock::now();
    QString text = run_job(next->job);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    queue.put(Msg::result(std::move(text), next->index, took.count()));
    queue.put(Msg::progress(1));
  }
  queue.put(Msg::worker_done());
}

void start_workers(const std::shared_ptr<Batch> &batch, int count,
                   const std::shared_ptr<StopEvent> &stop, const std::shared_ptr<MsgQueue> &queue) {
  for (int i = 0; i < count; ++i) {
    // Detached: worker threads never keep the program alive.
    std::thread([batch, stop, queue] { worker(*batch, *stop, *queue); }).detach();
  }
}

} // namespace avbatch
