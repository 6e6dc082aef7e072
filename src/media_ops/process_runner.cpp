#include "media_ops/process_runner.h"

#include <QProcess>

#include <mutex>
#include <set>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/types.h>
#endif

namespace avbatch {

namespace {

// The tools now running, by process id. The processes themselves belong to
// the worker threads that wait for them, so the killer never touches their
// QProcess objects: it signals the process ids.
struct ToolRegistry {
  std::mutex mutex;
  std::set<qint64> pids;
  bool closed = false; // the program is ending: no more starts
};

ToolRegistry &registry() {
  // Never destroyed: worker threads may still be inside _run_subprocess while
  // the program's static objects are torn down.
  static ToolRegistry *r = new ToolRegistry;
  return *r;
}

void kill_pid(qint64 pid) {
#ifdef Q_OS_WIN
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
    TerminateProcess(h, 1);
    CloseHandle(h);
  }
#else
  ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

std::runtime_error start_failure(const QString &program, const QProcess &proc) {
  QString reason = proc.error() == QProcess::FailedToStart ? QStringLiteral("文件不存在或不可执行")
                                                           : proc.errorString();
  return std::runtime_error(
      QStringLiteral("无法启动程序：%1（%2）").arg(program, reason).toStdString());
}

} // namespace

void _prepare_tool_process(QProcess &process) {
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef Q_OS_WIN
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif
}

QString _normalize_line_ends(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

RunResult _run_subprocess(const QStringList &cmd) {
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
    pid = proc.processId();
    registry().pids.insert(pid);
  }

  proc.waitForFinished(-1);
  if (proc.state() != QProcess::NotRunning) {
    // Only an internal error ends the wait early; never leave the tool behind.
    proc.kill();
    proc.waitForFinished(-1);
  }
  {
    std::lock_guard lock(registry().mutex);
    registry().pids.erase(pid);
  }

  RunResult result;
  const int code = proc.exitCode();
  if (proc.exitStatus() == QProcess::NormalExit)
    result.exit_status = code;
  else
    result.exit_status = code > 0 ? -code : (code == 0 ? -1 : code);
  result.stdout_text = _normalize_line_ends(QString::fromLocal8Bit(proc.readAllStandardOutput()));
  result.stderr_text = _normalize_line_ends(QString::fromLocal8Bit(proc.readAllStandardError()));
  return result;
}

void kill_running_tools() {
  std::lock_guard lock(registry().mutex);
  registry().closed = true;
  for (qint64 pid : registry().pids)
    kill_pid(pid);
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
