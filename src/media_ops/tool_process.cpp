#include "media_ops/tool_process.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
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

} // namespace avbatch
