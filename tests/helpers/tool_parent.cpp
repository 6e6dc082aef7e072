// A parent for the tests to kill: runs one tool the way the program does and
// waits for it. The tests end this process by a signal and look at the tool.
//
//   tool_parent run PROGRAM [ARG...]   through the process runner, on a
//                                      worker thread as a batch does
//   tool_parent probe PROGRAM          through the probe, on the main thread

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <thread>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() >= 2 && args[0] == "run") {
    int status = -1;
    std::thread worker([&] { status = avbatch::run_tool(args.mid(1)).exit_status; });
    worker.join();
    return status;
  }
  if (args.size() == 2 && args[0] == "probe")
    return avbatch::is_working_ffmpeg(args[1]) ? 0 : 1;
  std::fprintf(stderr, "usage: tool_parent run PROGRAM [ARG...] | probe PROGRAM\n");
  return 2;
}
