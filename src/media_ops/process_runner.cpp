#include "media_ops/process_runner.h"

#include "media_ops/tool_process.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace avbatch {

namespace {

// The tools now running, by process id. The processes themselves belong to
// the worker threads that wait for them, so the killer never touches their
// QProcess objects: it signals the process ids.
struct ToolRegistry {
  std::mutex mutex;
  std::condition_variable ended; // a tool left `pids`
  std::set<qint64> pids;
  bool closed = false; // the program is ending: no more starts
};

// How long the way out waits for killed tools to end. They die at once; only
// a tool stuck in the kernel (a hung network drive) could take longer.
constexpr std::chrono::seconds KILLED_TOOLS_WAIT{5};

ToolRegistry &registry() {
  // Never destroyed: worker threads may still be inside run_tool while
  // the program's static objects are torn down.
  static ToolRegistry *r = new ToolRegistry;
  return *r;
}

std::atomic<long long> stall_limit_ms{
    std::chrono::duration_cast<std::chrono::milliseconds>(DEFAULT_STALL_LIMIT).count()};

enum class Ending { Finished, TimedOut, Stalled };

// What the tool has written so far, kept as it arrives (see KeptOutput), and
// the progress its status lines report.
struct ToolStreams {
  KeptOutput out;
  KeptOutput err;
  MediaProgress progress;

  // Takes in what the process has read from the tool's pipes. Called as
  // each piece arrives, from within QProcess's waits, so the process never
  // holds more than one read's worth.
  void take_from(QProcess &proc) {
    out.append(proc.readAllStandardOutput());
    const QByteArray bytes = proc.readAllStandardError();
    err.append(bytes);
    progress.take(bytes);
  }
};

// What shows that a tool rewriting its finished output is at work: the
// processor time it has used and the bytes it has written.
struct Activity {
  std::optional<std::chrono::milliseconds> cpu;
  qint64 written = 0;
  bool operator==(const Activity &) const = default;
};

// Waits until the tool ends, its time limit runs out or its work has not
// moved on for the stall limit.
Ending wait_for_tool(QProcess &proc, qint64 pid, int limit_ms, const QString &watched_file,
                     ToolStreams &streams) {
  const QDeadlineTimer deadline =
      limit_ms >= 0 ? QDeadlineTimer(limit_ms) : QDeadlineTimer(QDeadlineTimer::Forever);
  const std::chrono::milliseconds quiet_limit = stall_limit();
  // A few looks within the stall limit, at most one a second.
  const qint64 slice = std::clamp<qint64>(quiet_limit.count() / 4, 10, 1000);
  Activity last;
  QElapsedTimer quiet;
  quiet.start();
  for (;;) {
    const qint64 wait =
        deadline.isForever() ? slice : std::clamp<qint64>(deadline.remainingTime(), 0, slice);
    if (proc.waitForFinished(int(wait)) || proc.state() == QProcess::NotRunning)
      return Ending::Finished;
    if (deadline.hasExpired())
      return Ending::TimedOut;
    bool moving = streams.progress.advanced();
    if (streams.progress.finishing()) {
      const qint64 file_size = watched_file.isEmpty() ? 0 : QFileInfo(watched_file).size();
      const Activity now{tool_cpu_time(pid), file_size + streams.out.total() + streams.err.total()};
      moving = moving || !now.cpu || now != last;
      last = now;
    }
    if (moving)
      quiet.restart();
    else if (quiet.elapsed() >= quiet_limit.count())
      return Ending::Stalled;
  }
}

std::runtime_error start_failure(const QString &program, const QProcess &proc) {
  QString reason = proc.error() == QProcess::FailedToStart ? QStringLiteral("文件不存在或不可执行")
                                                           : proc.errorString();
  return std::runtime_error(
      QStringLiteral("无法启动程序：%1（%2）").arg(program, reason).toStdString());
}

} // namespace

RunResult run_tool(const QStringList &cmd, int limit_ms, const QString &watched_file) {
  if (cmd.isEmpty() || cmd.first().isEmpty())
    throw std::runtime_error("无法启动程序：没有给出程序路径");
  const QString program = cmd.first();

  // Declared before the process, which reports into it until it is gone.
  ToolStreams streams;
  // The QProcess lives and dies on this thread; its blocking waits need no
  // event loop and read both pipes as data arrives, so a tool that floods
  // one stream never stalls. They emit its signals directly on this thread,
  // which takes in each piece at once.
  QProcess proc;
  prepare_tool_process(proc);
  QObject::connect(&proc, &QProcess::readyReadStandardOutput, [&] { streams.take_from(proc); });
  QObject::connect(&proc, &QProcess::readyReadStandardError, [&] { streams.take_from(proc); });
  qint64 pid = 0;
  {
    // Starting under the lock lets kill_running_tools wait for a start in
    // progress, so no tool slips past it.
    std::lock_guard lock(registry().mutex);
    if (registry().closed)
      throw std::runtime_error(
          QStringLiteral("程序正在退出，未启动：%1").arg(program).toStdString());
    proc.start(program, cmd.mid(1));
    if (!proc.waitForStarted(-1))
      throw start_failure(program, proc);
    adopt_started_tool(proc);
    pid = proc.processId();
    registry().pids.insert(pid);
  }

  const Ending ending = wait_for_tool(proc, pid, limit_ms, watched_file, streams);
  if (proc.state() != QProcess::NotRunning) {
    // The time limit, a hang, or an internal error ended the wait; never
    // leave the tool behind.
    kill_tool_tree(pid);
    proc.waitForFinished(-1);
  }
  // A process the tool started and left running in its group (a helper, a
  // child it never waited for) ends with the job, not with the program.
  end_tool_group(pid);
  {
    std::lock_guard lock(registry().mutex);
    registry().pids.erase(pid);
  }
  registry().ended.notify_all();

  RunResult result;
  result.timed_out = ending == Ending::TimedOut;
  result.stalled = ending == Ending::Stalled;
  const int code = proc.exitCode();
  if (proc.exitStatus() == QProcess::NormalExit)
    result.exit_status = code;
  else
    result.exit_status = code > 0 ? -code : (code == 0 ? -1 : code);
  streams.take_from(proc);
  result.stdout_text = streams.out.text();
  result.stderr_text = streams.err.text();
  return result;
}

std::chrono::milliseconds stall_limit() {
  return std::chrono::milliseconds(stall_limit_ms.load());
}

void set_stall_limit(std::chrono::milliseconds limit) {
  stall_limit_ms.store(limit.count());
}

void kill_running_tools() {
  std::unique_lock lock(registry().mutex);
  registry().closed = true;
  for (qint64 pid : registry().pids)
    kill_tool_tree(pid);
  // Each tool leaves the set once the thread that runs it has seen it end.
  registry().ended.wait_for(lock, KILLED_TOOLS_WAIT, [] { return registry().pids.empty(); });
}

bool program_ending() {
  std::lock_guard lock(registry().mutex);
  return registry().closed;
}

int running_tool_count() {
  std::lock_guard lock(registry().mutex);
  return static_cast<int>(registry().pids.size());
}

} // namespace avbatch
