// avbatch-cli: the window's three commands without a window.

#include "cli/cli_main.h"
#include "cli/console.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  avbatch::cli::detach_standard_input();
  QCoreApplication app(argc, argv);
  const int status = avbatch::cli::run(app);
  // The worker threads are detached and may still be unwinding after their
  // last message: end without tearing down what they hold.
  std::fflush(nullptr);
  std::_Exit(status);
}
