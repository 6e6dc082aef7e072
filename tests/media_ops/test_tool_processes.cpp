// What every tool process gets, whichever way it is started (the process
// runner, the probe): the null device as standard input, a process group of
// its own, and death together with the program.

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"

#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::process_ended;
using test::TempDir;
using test::wait_until;

// The two ways the program starts a tool. The tool's own output is not
// looked at (the probe discards it): the tools below report to a file.
struct Starter {
  const char *name;
  std::function<void(const QString &tool)> start;
};

const Starter STARTERS[] = {
    {"runner",
     [](const QString &tool) {
       run_tool({tool, "-version"});
     }},
    {"probe", [](const QString &tool) { is_working_ffmpeg(tool); }},
};

// Gives this test process a standard input that has something to read (as a
// terminal would), for as long as it lives.
class StdinWithData {
public:
  StdinWithData() {
    saved_ = ::dup(0);
    if (::pipe(fds_) != 0 || ::write(fds_[1], "q\n", 2) != 2)
      ADD_FAILURE() << "no pipe";
    ::dup2(fds_[0], 0);
  }
  ~StdinWithData() {
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

private:
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

// The number a tool wrote into `path`, once it has written one.
qint64 read_pid(const QString &path) {
  qint64 pid = 0;
  wait_until([&] {
    const QStringList lines = test::read_lines(path);
    pid = lines.isEmpty() ? 0 : lines.first().toLongLong();
    return pid > 0;
  });
  return pid;
}

TEST(ToolProcess, ReadsTheNullDeviceAndLeadsAProcessGroupOfItsOwn) {
  StdinWithData terminal;
  for (const Starter &starter : STARTERS) {
    SCOPED_TRACE(starter.name);
    TempDir tmp;
    const QString report = tmp.file("report");
    // Line 1: what standard input is; 2: the first byte read from it (none);
    // 3: the tool's process id and its process group.
    const QString tool = test::write_script(
        tmp.file("tool"), QString("{ readlink /proc/$$/fd/0; head -c 1; echo;\n"
                                  "  echo \"$$ $(cut -d' ' -f5 /proc/$$/stat)\"; } > '%1'\n"
                                  "exit 0")
                              .arg(report));
    starter.start(tool);
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "/dev/null");
    EXPECT_EQ(lines[1].toStdString(), "") << "read from the terminal";
    const QStringList ids = lines[2].split(' ');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].toStdString(), ids[1].toStdString()) << "the tool leads its own group";
    EXPECT_NE(ids[1].toLongLong(), static_cast<qint64>(::getpgrp()));
  }
}

// A process the tool started in its group and left running when it ended
// is killed once the tool has ended, whichever way the tool was started.
TEST(ToolProcess, WhatItLeftRunningInItsGroupEndsWithIt) {
  for (const Starter &starter : STARTERS) {
    SCOPED_TRACE(starter.name);
    TempDir tmp;
    const QString pid_file = tmp.file("child.pid");
    const QString tool = test::write_script(
        tmp.file("tool"), QString("/bin/sleep 60 &\necho $! > '%1'\nexit 0").arg(pid_file));
    starter.start(tool);
    const qint64 child = read_pid(pid_file);
    ASSERT_GT(child, 0) << "the tool never started its child";
    const bool ended = wait_until([&] { return process_ended(child); }, 5000);
    if (!ended)
      ::kill(static_cast<pid_t>(child), SIGKILL);
    EXPECT_TRUE(ended) << "the child outlived the tool";
  }
}

// The program killed hard (SIGKILL; a crash alike) takes its tool with it.
TEST(ToolProcess, DiesWhenTheProgramThatStartedItIsKilled) {
  for (const char *mode : {"run", "probe"}) {
    SCOPED_TRACE(mode);
    TempDir tmp;
    const QString pid_file = tmp.file("tool.pid");
    const QString tool = test::write_script(
        tmp.file("ffmpeg"), QString("echo $$ > '%1'\nexec /bin/sleep 60").arg(pid_file));
    QProcess parent;
    parent.start(TOOL_PARENT, {mode, tool});
    ASSERT_TRUE(parent.waitForStarted());
    const qint64 tool_pid = read_pid(pid_file);
    ASSERT_GT(tool_pid, 0) << "the tool never ran";

    ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
    parent.waitForFinished();
    const bool ended = wait_until([&] { return process_ended(tool_pid); });
    if (!ended)
      ::kill(static_cast<pid_t>(tool_pid), SIGKILL);
    EXPECT_TRUE(ended) << "the tool outlived the program";
  }
}

// Ending the tools on the way out reaches whatever a tool started too, and
// returns only once the tools have ended. Closing the runner is for good, so
// it runs in a child process, which also checks the outcome: a process left
// alive would hold the death test's pipe open.
TEST(KillRunningToolsDeathTest, KillsTheToolsWholeProcessGroupAndWaitsForItsEnd) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir tmp;
  const QString pids = tmp.file("pids");
  const QString tool = test::write_script(
      tmp.file("tool"), QString("/bin/sleep 60 &\necho \"$! $$\" > '%1'\nwait").arg(pids));
  EXPECT_EXIT(
      {
        std::thread worker([&] { run_tool({tool}); });
        worker.detach();
        wait_until([&] { return !test::read_lines(pids).isEmpty() && running_tool_count() == 1; });
        kill_running_tools();
        const bool waited = running_tool_count() == 0;
        const QStringList ids = test::read_lines(pids).value(0).split(' ');
        bool all_ended = ids.size() == 2;
        for (const QString &id : ids) {
          if (!wait_until([&] { return process_ended(id.toLongLong()); }, 5000)) {
            all_ended = false;
            ::kill(static_cast<pid_t>(id.toLongLong()), SIGKILL);
          }
        }
        std::fprintf(stderr, "waited %d all ended %d\n", int(waited), int(all_ended));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "waited 1 all ended 1");
}

// A time limit ends a tool that does not answer: it is killed with what it
// started, and the result says so with what the tool had written.
TEST(ToolProcess, TimeLimitKillsTheToolAndWhatItStarted) {
  TempDir tmp;
  const QString pids = tmp.file("pids");
  const QString tool = test::write_script(
      tmp.file("tool"),
      QString("echo started\n/bin/sleep 60 &\necho \"$! $$\" > '%1'\nwait").arg(pids));
  const RunResult run = run_tool({tool}, 500);
  EXPECT_TRUE(run.timed_out);
  EXPECT_LT(run.exit_status, 0);
  EXPECT_EQ(run.stdout_text, "started\n");
  EXPECT_EQ(running_tool_count(), 0);
  const QStringList ids = test::read_lines(pids).value(0).split(' ');
  ASSERT_EQ(ids.size(), 2) << "the tool never ran";
  for (const QString &id : ids) {
    EXPECT_TRUE(wait_until([&] { return process_ended(id.toLongLong()); }, 5000))
        << id.toStdString();
    ::kill(static_cast<pid_t>(id.toLongLong()), SIGKILL);
  }
  // A tool that ends in time is not marked.
  const QString quick = test::write_script(tmp.file("quick"), "exit 4\n");
  const RunResult done = run_tool({quick}, 5000);
  EXPECT_FALSE(done.timed_out);
  EXPECT_EQ(done.exit_status, 4);
}

} // namespace
} // namespace avbatch
