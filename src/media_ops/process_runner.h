#pragma once

// Running outside tools (ffmpeg) as child processes: from an argument vector,
// never through a shell, with the beginning and the end of both output
// streams kept as text, watched for progress and killed when it stops.

#include "media_ops/tool_output.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace avbatch {

// What one run of a tool gives back.
struct RunResult {
  int exit_status = 0;    // the tool's exit status; negative when it was killed or crashed
  QString stdout_text;    // standard output as kept (see KeptOutput), line ends folded to LF
  QString stderr_text;    // the error stream as kept, line ends folded to LF
  bool timed_out = false; // killed when its time limit ran out
  bool stalled = false;   // killed as hung (see stall_limit)
};

// How long a tool may go without its work moving on before it is taken as
// hung (a dead network drive, a lock that never comes free, a damaged file
// that sends it round in circles) and killed. Its work moves on while the
// media time of ffmpeg's status lines advances; a tool that reports none
// (busy or not, writing or not) does not get on.
inline constexpr std::chrono::seconds DEFAULT_STALL_LIMIT{120};

// The limit for the whole process; DEFAULT_STALL_LIMIT unless set (tests
// set a short one). Safe from any thread.
std::chrono::milliseconds stall_limit();
void set_stall_limit(std::chrono::milliseconds limit);

// Runs cmd (cmd[0] is the program: a path, or a bare name looked up on the
// search path) and waits until it ends: without a time limit unless
// `limit_ms` is given, after which the tool is killed with whatever it
// started and the result says timed_out (with what it had written).
//
// A tool whose status lines show no advance of the media time for
// stall_limit() is killed the same way and the result says stalled. Once
// ffmpeg says it is rewriting its finished output (the MP4 muxer moving its
// index to the front), no media time is reported any more; from then on the
// tool is taken as hung only when idle for the limit: no processor time used,
// and neither `watched_file`, the file it writes, nor its streams grown
// (where the platform does not tell a process's processor time, never then).
//
// Both streams are read side by side as they come and kept in part (see
// KeptOutput), so a tool that floods one never stalls nor swells the
// program. Standard input is the null device (see prepare_tool_process).
// Once the tool has ended, whatever it started and left behind is killed
// too (see end_tool_group). A non-zero exit status is part of the result,
// not a failure. Throws std::runtime_error when the tool cannot be started
// (nothing at the path, not executable) or when the program is ending (see
// kill_running_tools). Safe to call from any thread, with or without an
// event loop.
RunResult run_tool(const QStringList &cmd, int limit_ms = -1, const QString &watched_file = {});

// Kills every tool that run_tool started and that is still running
// (with whatever it started), refuses every later start, and waits until the
// killed tools have ended (a few seconds at most), so that their temporary
// files can be removed next: the program is ending and no tool may outlive it.
// Call it on the way out of the program.
void kill_running_tools();

// Whether kill_running_tools has been called: the program is ending, and no
// further work may begin.
bool program_ending();

// How many tools started by run_tool are running now.
int running_tool_count();

} // namespace avbatch
