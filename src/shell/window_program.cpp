#include "shell/window_program.h"

#include "batch/program_end.h"
#include "shell/main_window.h"

namespace avbatch {

void run_window_program(MainWindow &window) {
  // Ended straight from the signal, not through the event loop's return: a
  // message box open at that moment would otherwise keep the program alive.
  new TerminationSignalWatcher(
      [&window](int signo) {
        window.hide();
        end_program_now(exit_status_for_signal(signo));
      },
      &window);
  end_program_now(window.run());
}

} // namespace avbatch
