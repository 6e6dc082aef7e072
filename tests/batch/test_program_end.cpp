/*
 * Tests what happens when a termination signal arrives and when the program must end in the middle
 * of a job. The watcher tests raise signals in the test process itself and let the event loop run
 * until the callback has been called, so a watcher must be alive whenever one of those signals is
 * raised. Signal actions belong to the whole process, which is why watchers sit in inner scopes
 * and former actions are compared or put back. The last test ends a forked child and then
 * inspects, from the parent, the files and the tool's process id left on disk.
 */
#include "batch/program_end.h"

#include "media_files/pending_files.h"
#include "media_ops/process_runner.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::process_ended;
using test::TempDir;
using test::wait_until;

TEST(TerminationSignalWatcher, EachSignalReachesTheCallbackThroughTheEventLoop) {
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signo);
    QList<int> received;
    TerminationSignalWatcher watcher([&](int s) { received << s; });
    ::raise(signo);
    // raise() returns after the handler has run in this thread, so a list still empty here shows
    // that the callback waits for the event loop.
    EXPECT_TRUE(received.isEmpty()) << "called from the handler itself";
    ASSERT_TRUE(wait_until([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{signo});
  }
}

TEST(TerminationSignalWatcher, ASignalIgnoredBeforehandStaysIgnored) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, &before);
  {
    QList<int> received;
    TerminationSignalWatcher watcher([&](int s) { received << s; });
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    // SIGTERM serves as the marker: once it has arrived, the SIGHUP raised before it would have
    // shown up too, so no timeout is needed to prove its absence.
    ASSERT_TRUE(wait_until([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{SIGTERM}) << "started under nohup, a logout must not end us";
  }
  ::sigaction(SIGHUP, &before, nullptr);
}

TEST(TerminationSignalWatcher, TheFormerHandlersComeBackWhenItGoes) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  {
    TerminationSignalWatcher watcher([](int) {});
    struct sigaction during {};
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ExitStatusForSignal, IsWhatTheShellsReport) {
  EXPECT_EQ(exit_status_for_signal(SIGTERM), 143);
  EXPECT_EQ(exit_status_for_signal(SIGINT), 130);
  EXPECT_EQ(exit_status_for_signal(SIGHUP), 129);
}

// The way out in the middle of a job: the tool is killed, the job's
// temporary file is removed, and the status is the one given. It ends the
// process, so it runs in a child process.
TEST(EndProgramNowDeathTest, KillsTheToolsRemovesTheTemporaryFilesAndExitsWithTheStatus) {
  // The fast style forks without running the test again from its start, so the child uses the same
  // temporary folder whose files the parent checks below.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir tmp;
  const QString pids = tmp.file("pids"), temp = tmp.file("out.part.mp4"),
                result = tmp.file("done.mp4");
  test::write_file(result, "a finished output");
  // exec keeps the shell's process id, so the id written to the file is that of the sleep itself.
  const QString tool =
      test::write_script(tmp.file("tool"), QString("echo $$ > '%1'\nexec /bin/sleep 60").arg(pids));
  EXPECT_EXIT(
      {
        std::thread job([&] {
          // The tool sleeps for 60 seconds, so this object's destructor is not reached in time;
          // the removal has to come from end_program_now.
          const PendingFile pending(temp);
          test::write_file(temp, "half written");
          run_tool({tool});
        });
        job.detach();
        wait_until([&] { return !test::read_lines(pids).isEmpty() && running_tool_count() == 1; });
        end_program_now(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_TRUE(QFile::exists(result));
  const qint64 tool_pid = test::read_lines(pids).value(0).toLongLong();
  // An empty or missing pid file reads as 0, and kill() with 0 would signal the test's own process
  // group.
  ASSERT_GT(tool_pid, 0);
  const bool ended = wait_until([&] { return process_ended(tool_pid); });
  if (!ended)
    ::kill(static_cast<pid_t>(tool_pid), SIGKILL);
  EXPECT_TRUE(ended) << "the tool outlived the program";
}

} // namespace
} // namespace avbatch
