#pragma once

// The end of the program, whichever program it is (the window, the command
// line): one way out that takes the tools and the temporary files with it,
// and the termination signals that lead to it.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace avbatch {

// The work of the way out, short of the exit itself: the reads and writes of
// media files under way in process are ended (clip::end_media_reads), the
// list of temporary files is closed (close_pending_files), every running tool is killed
// together with whatever it started and waited for (kill_running_tools; no
// tool starts after this), and the temporary files of unfinished jobs are
// removed. Only a test that looks at what is left before its process goes
// calls it alone; everything else ends through end_program_now.
void end_running_work();

// Ends the process now, also while jobs run: end_running_work, then the
// standard streams are flushed and the process exits with `status` without
// running destructors (worker threads may still hold the batch's state).
[[noreturn]] void end_program_now(int status);

// The exit status of a program ended by signal `signo`: 128 + signo, as the
// shells report it.
int exit_status_for_signal(int signo);

// Turns SIGTERM, SIGHUP and SIGINT into a call of `on_signal(signo)` on the
// thread that made the watcher, from its event loop: the handlers only write
// the signal's number into a pipe, which a socket notifier reads. A signal
// that is ignored when the watcher is made (a program started under nohup,
// or in the background by a script) stays ignored. One watcher at a time;
// the handlers it replaced come back when it goes. On Windows the console's
// Ctrl-C and Ctrl-Break arrive as SIGINT and its closing as SIGTERM (a
// program without a console gets none). Both front ends use it; each
// platform's part is in termination_watcher_posix.cpp or _win.cpp.
class TerminationSignalWatcher : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignalWatcher(std::function<void(int)> on_signal, QObject *parent = nullptr);
  ~TerminationSignalWatcher() override;
  TerminationSignalWatcher(const TerminationSignalWatcher &) = delete;
  TerminationSignalWatcher &operator=(const TerminationSignalWatcher &) = delete;

private:
  void read_signals();

  std::function<void(int)> on_signal_;
  QSocketNotifier *notifier_ = nullptr;
};

} // namespace avbatch
