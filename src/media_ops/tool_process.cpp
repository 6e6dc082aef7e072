#include "media_ops/tool_process.h"

#include <QFile>
#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <QByteArrayList>
#include <sys/prctl.h>
#endif

namespace avbatch {

namespace {

#ifdef Q_OS_WIN
// One job for every tool of the process. Its handle is never closed by us:
// when the program ends, however it ends, the system closes it and the job
// kills every process still in it.
HANDLE kill_on_close_job() {
  static const HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    if (!j)
      return HANDLE(nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &info, sizeof info)) {
      CloseHandle(j);
      return HANDLE(nullptr);
    }
    return j;
  }();
  return job;
}

constexpr DWORD KILL_WAIT_MS = 5000;
#endif

} // namespace

void _prepare_tool_process(QProcess &process) {
  process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#else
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
#endif
}

void _adopt_started_tool(const QProcess &process) {
#ifdef Q_OS_WIN
  // A moment passes between the start and the assignment; ffmpeg starts no
  // processes of its own, so nothing can escape the job in it.
  const HANDLE job = kill_on_close_job();
  if (!job)
    return;
  if (HANDLE h = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                             static_cast<DWORD>(process.processId()))) {
    AssignProcessToJobObject(job, h);
    CloseHandle(h);
  }
#else
  Q_UNUSED(process);
#endif
}

void _kill_tool_tree(qint64 pid) {
  if (pid <= 0)
    return;
#ifdef Q_OS_WIN
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, KILL_WAIT_MS);
    CloseHandle(h);
  }
#else
  // The tool leads its own group; should that have failed, kill it alone.
  if (::kill(-static_cast<pid_t>(pid), SIGKILL) != 0)
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

std::optional<std::chrono::milliseconds> _tool_cpu_time(qint64 pid) {
  if (pid <= 0)
    return std::nullopt;
#if defined(Q_OS_WIN)
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h)
    return std::nullopt;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetProcessTimes(h, &created, &exited, &kernel, &user);
  CloseHandle(h);
  if (!ok)
    return std::nullopt;
  auto ticks = [](const FILETIME &t) {
    return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; // units of 100 ns
  };
  return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
#elif defined(Q_OS_LINUX)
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
