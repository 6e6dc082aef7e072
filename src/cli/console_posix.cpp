/*
 * Points standard input at /dev/null and asks isatty about the output streams.
 */
#include "cli/console.h"

#include <fcntl.h>
#include <unistd.h>

namespace avbatch::cli {

void detach_standard_input() {
  if (const int null_fd = ::open("/dev/null", O_RDONLY); null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    // If standard input was closed, open can return its number, and closing that would undo the
    // redirection.
    if (null_fd != STDIN_FILENO)
      ::close(null_fd);
  }
}

void prepare_console(bool) {}

bool stderr_is_terminal() {
  return isatty(STDERR_FILENO) != 0;
}

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) != 0;
}

} // namespace avbatch::cli
