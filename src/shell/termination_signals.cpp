#include "shell/termination_signals.h"

#include "batch/program_end.h"
#include "shell/app.h"

#include <QWidget>

namespace avbatch {

void run_window_program(App &app) {
  // Ended straight from the signal, not through the event loop's return: a
  // message box open at that moment would otherwise keep the program alive.
  new TerminationSignalWatcher(
      [window = app.root](int signo) {
        window->hide();
        end_program_now(exit_status_for_signal(signo));
      },
      app.root);
  end_program_now(app.run());
}

} // namespace avbatch
