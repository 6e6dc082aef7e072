/*
 * Switches console output to UTF-8, enables escape sequences on standard error when asked, and
 * tests the output streams with _isatty.
 */
#include "cli/console.h"

#include <cstdio>
#include <io.h>

#include <qt_windows.h>

namespace avbatch::cli {

void detach_standard_input() {}

void prepare_console(bool progress) {
  SetConsoleOutputCP(CP_UTF8);
  if (progress) {
    // The progress line is redrawn with VT escapes.
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // Fails when standard error is redirected, and then no mode is set; otherwise the bits already
    // set are kept.
    if (GetConsoleMode(h, &mode))
      SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool stderr_is_terminal() {
  return _isatty(_fileno(stderr)) != 0;
}

bool stdout_is_terminal() {
  return _isatty(_fileno(stdout)) != 0;
}

} // namespace avbatch::cli
