#include "media_ops/tool_process.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <QByteArrayList>
#include <sys/prctl.h>
#endif

namespace avbatch {

void prepare_tool_process(QProcess &process) {
  process.setStandardInputFile(QProcess::nullDevice());
  // Recorded before the fork: the child compares it with its parent to see
  // whether we died before the parent-death signal was armed.
  const pid_t parent = ::getpid();
  // Runs in the child between fork and exec: system calls only.
  process.setChildProcessModifier([parent] {
    ::setpgid(0, 0);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
#else
    Q_UNUSED(parent);
#endif
  });
}

void adopt_started_tool(const QProcess &) {}

void kill_tool_tree(qint64 pid) {
  if (pid <= 0)
    return;
  // The tool leads its own group; should that have failed, kill it alone.
  if (::kill(-static_cast<pid_t>(pid), SIGKILL) != 0)
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void end_tool_group(qint64 pid) {
  if (pid <= 0)
    return;
  // The group keeps the tool's id while any member lives, so the id cannot
  // have gone to another process; with no member left this finds nothing.
  // (A number given up is handed out again only after the system has gone
  // round all the others.)
  ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

std::optional<std::chrono::milliseconds> tool_cpu_time(qint64 pid) {
  if (pid <= 0)
    return std::nullopt;
#ifdef Q_OS_LINUX
  // /proc/<pid>/stat: "pid (name) state ..." with utime and stime, in clock
  // ticks, as the 14th and 15th fields; the name may hold spaces and
  // brackets, so the fields are counted from the last ")".
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0)
    return std::nullopt;
  const QByteArrayList fields = line.mid(close + 2).split(' ');
  // fields[0] is the state, the 3rd field of the line.
  constexpr int UTIME = 14 - 3, STIME = 15 - 3;
  if (fields.size() <= STIME)
    return std::nullopt;
  bool ok_user = false, ok_system = false;
  const qulonglong ticks =
      fields[UTIME].toULongLong(&ok_user) + fields[STIME].toULongLong(&ok_system);
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (!ok_user || !ok_system || per_second <= 0)
    return std::nullopt;
  return std::chrono::milliseconds(ticks * 1000 / qulonglong(per_second));
#else
  return std::nullopt;
#endif
}

} // namespace avbatch
