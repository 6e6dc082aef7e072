#include "media_ops/process_runner.h"

#include "media_ops/tool_process.h"

#include <QProcess>

#include <chrono>
#include <condition_variable>
#include <mutex>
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
  // Never destroyed: worker threads may still be inside _run_subprocess while
  // the program's static objects are torn down.
  static ToolRegistry *r = new ToolRegistry;
  return *r;
}

std::runtime_error start_failure(const QString &program, const QProcess &proc) {
  QString reason = proc.error() == QProcess::FailedToStart ? QStringLiteral("文件不存在或不可执行")
                                                           : proc.errorString();
  return std::runtime_error(
      QStringLiteral("无法启动程序：%1（%2）").arg(program, reason).toStdString());
}

} // namespace

QString _decode_tool_output(const QByteArray &bytes, QStringDecoder fallback) {
  // Stateless: a sequence cut off at the end counts as invalid instead of
  // being kept for a next call that never comes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  return fallback.decode(bytes);
}

QString _normalize_line_ends(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

RunResult _run_subprocess(const QStringList &cmd, int limit_ms) {
  if (cmd.isEmpty() || cmd.first().isEmpty())
    throw std::runtime_error("无法启动程序：没有给出程序路径");
  const QString program = cmd.first();

  // The QProcess lives and dies on this thread; its blocking waits need no
  // event loop and read both pipes as data arrives, so a tool that floods
  // one stream never stalls.
  QProcess proc;
  _prepare_tool_process(proc);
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
    _adopt_started_tool(proc);
    pid = proc.processId();
    registry().pids.insert(pid);
  }

  proc.waitForFinished(limit_ms);
  bool timed_out = false;
  if (proc.state() != QProcess::NotRunning) {
    // The time limit, or an internal error, ended the wait; never leave the
    // tool behind.
    timed_out = limit_ms >= 0;
    _kill_tool_tree(pid);
    proc.waitForFinished(-1);
  }
  {
    std::lock_guard lock(registry().mutex);
    registry().pids.erase(pid);
  }
  registry().ended.notify_all();

  RunResult result;
  result.timed_out = timed_out;
  const int code = proc.exitCode();
  if (proc.exitStatus() == QProcess::NormalExit)
    result.exit_status = code;
  else
    result.exit_status = code > 0 ? -code : (code == 0 ? -1 : code);
  result.stdout_text = _normalize_line_ends(_decode_tool_output(proc.readAllStandardOutput()));
  result.stderr_text = _normalize_line_ends(_decode_tool_output(proc.readAllStandardError()));
  return result;
}

void kill_running_tools() {
  std::unique_lock lock(registry().mutex);
  registry().closed = true;
  for (qint64 pid : registry().pids)
    _kill_tool_tree(pid);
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
