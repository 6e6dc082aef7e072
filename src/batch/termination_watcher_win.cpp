/*
 * Passes the console's control events to the watcher's callback as signal numbers. The system's
 * handler only queues a call, which the event loop of the watcher's thread later runs. Handler and
 * callback are reached through globals, hence one watcher at a time.
 */
#include "batch/program_end.h"

#include <QMetaObject>
#include <QPointer>

#include <csignal>
#include <stdexcept>

#include <qt_windows.h>

namespace avbatch {

namespace {

// The watcher and its callback, for the console's handler, which the
// system calls on a thread of its own.
QPointer<TerminationSignalWatcher> watcher;
std::function<void(int)> callback;

BOOL WINAPI on_console_event(DWORD event) {
  // Closing the console, logging off and shutting down all count as SIGTERM.
  const int signo = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  if (QObject *receiver = watcher.data())
    QMetaObject::invokeMethod(
        receiver, [signo] { callback(signo); }, Qt::QueuedConnection);
  // TRUE marks the event as handled, so the default handler, which ends the process, is not
  // reached.
  return TRUE;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int)> on_signal,
                                                   QObject *parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  if (watcher)
    throw std::logic_error("only one termination signal watcher at a time");
  watcher = this;
  callback = on_signal_;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  watcher = nullptr;
}

// Nothing to drain here: events arrive as queued calls, not through a pipe.
void TerminationSignalWatcher::read_signals() {}

} // namespace avbatch
