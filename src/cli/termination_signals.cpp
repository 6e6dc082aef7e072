#include "cli/termination_signals.h"

#include <csignal>

#ifdef Q_OS_WIN
#include <QMetaObject>
#include <qt_windows.h>
#else
#include "batch/program_end.h"
#endif

namespace avbatch::cli {

#ifdef Q_OS_WIN

namespace {

TerminationSignals *instance = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  const int signo = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  if (instance)
    QMetaObject::invokeMethod(
        instance, [signo] { emit instance->received(signo); }, Qt::QueuedConnection);
  return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
  instance = this;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

TerminationSignals::~TerminationSignals() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  instance = nullptr;
}

#else

// The program's shared watcher: among other things, a signal that is ignored
// when the program starts (nohup, a script's background job) stays ignored.
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
  new TerminationSignalWatcher([this](int signo) { emit received(signo); }, this);
}

TerminationSignals::~TerminationSignals() = default;

#endif

} // namespace avbatch::cli
