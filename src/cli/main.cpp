// avbatch-cli: the window's three commands without a window.

#include "cli/cli_main.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

int main(int argc, char **argv) {
#ifndef _WIN32
  // The ffmpeg children inherit standard input. This program reads none, and
  // an ffmpeg reading the terminal takes the user's keys, changes the
  // terminal's modes (left changed when it is killed) and is stopped outright
  // in a background job: give them the null device instead.
  if (const int null_fd = ::open("/dev/null", O_RDONLY); null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    if (null_fd != STDIN_FILENO)
      ::close(null_fd);
  }
#endif
  QCoreApplication app(argc, argv);
  const int status = avbatch::cli::run(app);
  // The worker threads are detached and may still be unwinding after their
  // last message: end without tearing down what they hold.
  std::fflush(nullptr);
  std::_Exit(status);
}
