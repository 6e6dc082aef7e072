#include "batch/program_end.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace avbatch {

namespace {

constexpr int WATCHED[] = {SIGTERM, SIGHUP, SIGINT};

// The self-pipe: [0] read by the notifier, [1] written by the handler. Only
// the handler reads these from outside the watcher's thread, and it reads
// them after the watcher has set them.
int pipe_fds[2] = {-1, -1};
struct sigaction previous[std::size(WATCHED)];
bool installed[std::size(WATCHED)] = {};

extern "C" void on_termination_signal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  // A full pipe already holds a signal that ends the program.
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

void set_flags(int fd, int fd_flags, int status_flags) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | fd_flags);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | status_flags);
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int)> on_signal,
                                                   QObject *parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  if (pipe_fds[0] != -1)
    throw std::logic_error("only one termination signal watcher at a time");
  if (::pipe(pipe_fds) != 0)
    throw std::runtime_error("cannot create the pipe for termination signals");
  // Non-blocking both ways: the handler never waits, the reader drains.
  for (int fd : pipe_fds)
    set_flags(fd, FD_CLOEXEC, O_NONBLOCK);

  notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { read_signals(); });

  for (std::size_t i = 0; i < std::size(WATCHED); ++i) {
    struct sigaction current {};
    if (::sigaction(WATCHED[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed[i] = ::sigaction(WATCHED[i], &action, &previous[i]) == 0;
  }
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
  for (std::size_t i = 0; i < std::size(WATCHED); ++i) {
    if (installed[i])
      ::sigaction(WATCHED[i], &previous[i], nullptr);
    installed[i] = false;
  }
  delete notifier_;
  for (int &fd : pipe_fds) {
    ::close(fd);
    fd = -1;
  }
}

void TerminationSignalWatcher::read_signals() {
  unsigned char bytes[16];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < n; ++i)
      on_signal_(bytes[i]);
}

} // namespace avbatch
