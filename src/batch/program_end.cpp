/*
 * Shuts the process down while jobs may still run, leaving other threads' stacks as they are.
 */
#include "batch/program_end.h"

#include "media_files/pending_files.h"
#include "media_ops/clip/read_interrupt.h"
#include "media_ops/process_runner.h"

#include <cstdio>
#include <cstdlib>

namespace avbatch {

void end_running_work() {
  clip::end_media_reads();
  close_pending_files();
  // Killed before the removal below, so no tool still writes to those files.
  kill_running_tools();
  remove_pending_files();
}

void end_program_now(int status) {
  end_running_work();
  std::fflush(nullptr);
  std::_Exit(status);
}

int exit_status_for_signal(int signo) {
  return 128 + signo;
}

} // namespace avbatch
