#pragma once

// How every tool process is started and ended, whatever runs it (the process
// runner, the probe): it must never read the terminal that started us, never
// outlive us, and be killed together with whatever it started.

#include <QtGlobal>

#include <chrono>
#include <optional>

class QProcess;
class QString;

namespace avbatch {

// Settings every tool process gets before it starts:
// - standard input is the null device, so a "q" typed in the terminal never
//   ends a running ffmpeg and a background start never stops on SIGTTIN;
// - on Unix it leads a process group of its own, so that it and whatever it
//   starts are killed together and the terminal's Ctrl-C reaches only us (we
//   end the tools ourselves);
// - on Linux it gets SIGKILL when the thread that started it ends, which
//   covers our own end by SIGKILL or a crash. Our runners wait for their tool
//   on the thread that started it, so that thread never ends first;
// - on Windows it is created without a console window.
// macOS has no parent-death signal; a tool there outlives a hard kill of the
// program (it still dies on every orderly way out, termination signals
// included). Watching our pid from the child (kqueue EVFILT_PROC) would need a
// wrapper process around every tool.
void prepare_tool_process(QProcess &process);

// Call right after a successful start. On Windows the process joins a job
// object of its own, which holds whatever it starts too and kills them all
// when the program ends however it ends (the system closes the job's handle
// then). Elsewhere nothing: the process group does that part.
void adopt_started_tool(const QProcess &process);

// Kills the tool with process id `pid`: on Unix its whole process group with
// SIGKILL; on Windows its job (or the process alone when it has none), then
// waits (a few seconds at most) until it has ended, because its files stay
// open and cannot be removed until then. Returns at once on Unix; the caller
// reaps the process.
void kill_tool_tree(qint64 pid);

// Call once the tool with process id `pid` has ended and been reaped (also
// after kill_tool_tree): kills what it started and left running, on Unix
// what is left of its process group, on Windows what is left in its job,
// whose handle is then closed. A tool's helpers end with its job, never
// later.
void end_tool_group(qint64 pid);

// The processor time (user and system) that the running process `pid` has
// used so far, or nothing where the platform does not tell it (only Linux
// and Windows do here) or the process is gone.
std::optional<std::chrono::milliseconds> tool_cpu_time(qint64 pid);

} // namespace avbatch
