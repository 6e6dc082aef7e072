#pragma once

// Running outside tools (ffmpeg) as child processes: from an argument vector,
// never through a shell, with both output streams captured as text.

#include <QString>
#include <QStringList>

class QProcess;

namespace avbatch {

// What one run of a tool gives back.
struct RunResult {
  int exit_status = 0; // the tool's exit status; negative when it was killed or crashed
  QString stdout_text; // standard output, line ends folded to LF
  QString stderr_text; // error stream, line ends folded to LF
};

// Runs cmd (cmd[0] is the program: a path, or a bare name looked up on the
// search path) and waits, without a time limit, until it ends. Both streams
// are read side by side and captured in full; standard input is inherited.
// The text is decoded in the system's encoding; CR LF and a lone CR each
// become LF. A non-zero exit status is part of the result, not a failure.
// Throws std::runtime_error when the tool cannot be started (nothing at the
// path, not executable) or when the program is ending (see
// kill_running_tools). Safe to call from any thread, with or without an event
// loop.
RunResult _run_subprocess(const QStringList &cmd);

// Kills every tool that _run_subprocess started and that is still running,
// and refuses every later start: the program is ending and no tool may
// outlive it. Call it on the way out (window closed, before exit).
void kill_running_tools();

// Whether kill_running_tools has been called: the program is ending, and no
// further work may begin.
bool program_ending();

// How many tools started by _run_subprocess are running now.
int running_tool_count();

// Settings every tool process gets: standard input inherited, and on Windows
// no console window.
void _prepare_tool_process(QProcess &process);

// Folds CR LF and lone CR to LF.
QString _normalize_line_ends(QString text);

} // namespace avbatch
