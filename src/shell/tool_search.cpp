#include "shell/tool_search.h"

#include <QtConcurrent/QtConcurrentRun>

namespace avbatch {

ToolSearch::ToolSearch(QObject *parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<bool>::finished, this, &ToolSearch::take_result);
}

ToolSearch::~ToolSearch() {
  watcher_.waitForFinished();
}

void ToolSearch::start(const ToolPlaces &places) {
  if (running_)
    return;
  running_ = true;
  watcher_.setFuture(QtConcurrent::run([places] { return ensure_ffmpeg_located(places); }));
}

void ToolSearch::when_done(std::function<void(bool located)> then) {
  if (!running_ && ffmpeg_bin()) {
    then(true);
    return;
  }
  waiting_.push_back(std::move(then));
  start();
}

void ToolSearch::take_result() {
  const bool located = watcher_.result();
  // Cleared first: a caller may ask again, and is then answered at once or
  // by a new search.
  running_ = false;
  std::vector<std::function<void(bool)>> waiting;
  waiting.swap(waiting_);
  for (const auto &then : waiting)
    then(located);
  emit finished(located);
}

} // namespace avbatch
