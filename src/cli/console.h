#pragma once

// The console avbatch-cli runs in: its standard input, its output encoding
// and whether standard error is a terminal. Each platform's part is in
// console_posix.cpp or console_win.cpp.

namespace avbatch::cli {

// The tools inherit standard input. This program reads none, and a tool
// reading the terminal takes the user's keys, changes the terminal's modes
// (left changed when it is killed) and is stopped outright in a background
// job: on POSIX systems standard input becomes the null device. Windows
// tools get the null device anyway (see prepare_tool_process).
void detach_standard_input();

// On Windows the console shows UTF-8 and, when `progress`, understands the
// VT escapes that redraw the progress line. Elsewhere nothing.
void prepare_console(bool progress);

// Whether standard error is a terminal.
bool stderr_is_terminal();
// Whether standard output is a terminal.
bool stdout_is_terminal();

} // namespace avbatch::cli
