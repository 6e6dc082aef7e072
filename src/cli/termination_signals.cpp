#include "cli/termination_signals.h"

#include <csignal>

#ifdef Q_OS_WIN
#include <QMetaObject>
#include <qt_windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace avbatch::cli {

namespace {

TerminationSignals *instance = nullptr;

#ifdef Q_OS_WIN

BOOL WINAPI on_console_event(DWORD event) {
  const int signo = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  if (instance)
    QMetaObject::invokeMethod(
        instance, [signo] { emit instance->received(signo); }, Qt::QueuedConnection);
  return TRUE;
}

#else

int pipe_fds[2] = {-1, -1};

void on_signal(int signo) {
  const int saved = errno;
  const char byte = char(signo);
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
  instance = this;
#ifdef Q_OS_WIN
  SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  if (::pipe(pipe_fds) != 0)
    return;
  for (int fd : pipe_fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  auto *notifier = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::read_pipe);
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signo : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(signo, &sa, nullptr);
#endif
}

TerminationSignals::~TerminationSignals() {
#ifdef Q_OS_WIN
  SetConsoleCtrlHandler(on_console_event, FALSE);
#else
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int signo : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(signo, &sa, nullptr);
#endif
  instance = nullptr;
}

void TerminationSignals::read_pipe() {
#ifndef Q_OS_WIN
  char byte = 0;
  while (::read(pipe_fds[0], &byte, 1) == 1)
    emit received(int(byte));
#endif
}

} // namespace avbatch::cli
