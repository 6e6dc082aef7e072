#include "media_ops/tool_process.h"

#include <QProcess>

#include <qt_windows.h>

namespace avbatch {

namespace {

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

} // namespace

void prepare_tool_process(QProcess &process) {
  process.setStandardInputFile(QProcess::nullDevice());
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
}

void adopt_started_tool(const QProcess &process) {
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
}

void kill_tool_tree(qint64 pid) {
  if (pid <= 0)
    return;
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, KILL_WAIT_MS);
    CloseHandle(h);
  }
}

std::optional<std::chrono::milliseconds> tool_cpu_time(qint64 pid) {
  if (pid <= 0)
    return std::nullopt;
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
}

} // namespace avbatch
