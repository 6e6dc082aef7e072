#include "media_ops/tool_process.h"

#include <QProcess>

#include <qt_windows.h>

#include <map>
#include <mutex>

namespace avbatch {

namespace {

// Each tool's job, by process id. A handle is closed by us only once its
// tool has ended; when the program ends, however it ends, the system closes
// the rest and each job kills every process still in it.
struct ToolJobs {
  std::mutex mutex;
  std::map<qint64, HANDLE> by_pid;
};

ToolJobs &tool_jobs() {
  // Never destroyed: worker threads may still end their tools while the
  // program's static objects are torn down.
  static ToolJobs *jobs = new ToolJobs;
  return *jobs;
}

HANDLE new_kill_on_close_job() {
  HANDLE j = CreateJobObjectW(nullptr, nullptr);
  if (!j)
    return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    CloseHandle(j);
    return nullptr;
  }
  return j;
}

HANDLE job_of(qint64 pid) {
  std::lock_guard lock(tool_jobs().mutex);
  const auto it = tool_jobs().by_pid.find(pid);
  return it == tool_jobs().by_pid.end() ? nullptr : it->second;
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
  const qint64 pid = process.processId();
  HANDLE job = new_kill_on_close_job();
  if (!job)
    return;
  HANDLE h = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  const bool joined = h && AssignProcessToJobObject(job, h);
  if (h)
    CloseHandle(h);
  if (!joined) {
    CloseHandle(job);
    return;
  }
  std::lock_guard lock(tool_jobs().mutex);
  tool_jobs().by_pid[pid] = job;
}

void kill_tool_tree(qint64 pid) {
  if (pid <= 0)
    return;
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
    if (HANDLE job = job_of(pid))
      TerminateJobObject(job, 1);
    else
      TerminateProcess(h, 1);
    WaitForSingleObject(h, KILL_WAIT_MS);
    CloseHandle(h);
  }
}

void end_tool_group(qint64 pid) {
  HANDLE job = nullptr;
  {
    std::lock_guard lock(tool_jobs().mutex);
    const auto it = tool_jobs().by_pid.find(pid);
    if (it == tool_jobs().by_pid.end())
      return;
    job = it->second;
    tool_jobs().by_pid.erase(it);
  }
  TerminateJobObject(job, 1);
  CloseHandle(job);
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
