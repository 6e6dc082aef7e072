#pragma once

// The search for the ffmpeg program, run off the window's thread: each
// place that does not answer takes 2 seconds, and 20 more when none did,
// which the window must never wait out frozen. Work off the window's thread
// runs one way in the window: QtConcurrent::run, its end reported on the
// window's thread by a QFutureWatcher.

#include "media_ops/ffmpeg_tool.h"

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <vector>

namespace avbatch {

class ToolSearch : public QObject {
  Q_OBJECT
public:
  explicit ToolSearch(QObject *parent = nullptr);
  // Waits for a search still running: it would locate a tool for a window
  // that is gone. (The program ends without destroying the window.)
  ~ToolSearch() override;

  // Starts a search unless one runs or a tool is located: the places are
  // probed as ensure_ffmpeg_located() probes them, and a tool found becomes
  // the process's (ffmpeg_bin, FFMPEG_EXE).
  void start(const ToolPlaces &places = ToolPlaces::current());
  // Whether a search runs.
  bool running() const { return running_; }
  // Calls `then` with whether a tool is located: at once when one is and no
  // search runs; otherwise when the search ends, started now unless one
  // runs. Callers waiting for one search are called in the order they came.
  void when_done(std::function<void(bool located)> then);

signals:
  void finished(bool located);

private:
  void take_result();

  QFutureWatcher<bool> watcher_;
  bool running_ = false;
  std::vector<std::function<void(bool)>> waiting_;
};

} // namespace avbatch
