#include "shell/main_window.h"
#include "shell/startup.h"
#include "shell/window_program.h"
#include "version.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  // The one argument the window program answers, for packages and scripts:
  // the version, printed before any window or display is touched.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("avbatch %s\n", AVBATCH_VERSION);
    return 0;
  }

  QApplication qt(argc, argv);
  avbatch::install_chinese_translations(qt);

  const bool use_dnd = avbatch::detect_drag_and_drop();
  auto *window = new avbatch::MainWindow(use_dnd);
  // The tool is looked for off the window's thread while the window opens;
  // nothing is shown when it is missing (a command says so when it needs
  // it, after waiting for the search if it still runs). The audio clip layer
  // is linked in and needs no loading.
  window->search_tool();
  // Closing the window, or a termination signal, ends the program at once,
  // also while jobs run: the tools are killed and the temporary files
  // removed; the window and the workers' shared state are left for the
  // system to reclaim rather than torn down under a running worker.
  avbatch::run_window_program(*window);
}
