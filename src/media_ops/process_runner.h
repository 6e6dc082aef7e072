#pragma once

// Running outside tools (ffmpeg) as child processes: from an argument vector,
// never through a shell, with both output streams captured as text.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>

namespace avbatch {

// What one run of a tool gives back.
struct RunResult {
  int exit_status = 0;    // the tool's exit status; negative when it was killed or crashed
  QString stdout_text;    // standard output, line ends folded to LF
  QString stderr_text;    // error stream, line ends folded to LF
  bool timed_out = false; // killed when its time limit ran out
  bool stalled = false;   // killed as hung (see stall_limit)
};

// How long a tool may go without using processor time while neither its
// output file nor what it writes to its streams grows; then it is taken as
// hung (a dead network drive, a lock that never comes free) and killed.
inline constexpr std::chrono::seconds DEFAULT_STALL_LIMIT{120};

// The limit for the whole process; DEFAULT_STALL_LIMIT unless set (tests
// set a short one). Safe from any thread.
std::chrono::milliseconds stall_limit();
void set_stall_limit(std::chrono::milliseconds limit);

// Runs cmd (cmd[0] is the program: a path, or a bare name looked up on the
// search path) and waits until it ends: without a time limit unless
// `limit_ms` is given, after which the tool is killed with whatever it
// started and the result says timed_out (with what it had written). A tool
// that stays idle for stall_limit() (no processor time used, and neither
// `watched_file`, the file it writes, nor its streams grown) is killed the
// same way and the result says stalled; where the platform does not tell a
// process's processor time, no tool is taken as hung. Both streams are read
// side by side and captured in full; standard input is the null device (see
// prepare_tool_process). The text is decoded by tool_output_text; CR LF
// and a lone CR each become LF. A non-zero exit status is part of the
// result, not a failure. Throws std::runtime_error when the tool cannot be
// started (nothing at the path, not executable) or when the program is
// ending (see kill_running_tools). Safe to call from any thread, with or
// without an event loop.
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

// A tool's output as text: UTF-8 when the bytes are valid UTF-8 (ffmpeg
// writes file names in UTF-8 on every platform), else decoded as a whole by
// `fallback`, the system's encoding unless given (GBK on a Chinese Windows).
QString tool_output_text(const QByteArray &bytes,
                         QStringDecoder fallback = QStringDecoder(QStringDecoder::System));

// Folds CR LF and lone CR to LF.
QString lf_line_ends(QString text);

} // namespace avbatch
