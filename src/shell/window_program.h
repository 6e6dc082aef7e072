#pragma once

// The window program's end: closing the window and the termination signals
// (logout, `kill`, Ctrl-C in the launching terminal) both end it the same way.

namespace avbatch {

class MainWindow;

// Makes SIGTERM, SIGHUP and SIGINT a close of the window, shows the
// window and runs until it closes, then ends the program: running tools are
// killed, temporary files removed, and the process exits (with the event
// loop's status after a close, 128 + the signal's number after a signal).
[[noreturn]] void run_window_program(MainWindow &window);

} // namespace avbatch
