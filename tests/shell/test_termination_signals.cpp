// SIGTERM, SIGHUP and SIGINT end the window program the way closing the
// window does: its tools are killed and its temporary files removed.

#include "seam_support.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

// Starts `program` with the termination signals at their defaults, whatever
// this test process inherited (a background start ignores SIGINT).
void start_with_default_signals(QProcess &proc, const QString &program, const QStringList &args) {
  proc.setChildProcessModifier([] {
    for (int signo : {SIGTERM, SIGHUP, SIGINT})
      ::signal(signo, SIG_DFL);
  });
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  proc.setProcessEnvironment(env);
  proc.start(program, args);
}

// The fields of /proc/<pid>/stat after the command name: state, ppid, ...
QStringList stat_fields(const QString &pid) {
  QFile stat("/proc/" + pid + "/stat");
  if (!stat.open(QIODevice::ReadOnly))
    return {};
  const QByteArray text = stat.readAll();
  return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2)).split(' ');
}

QString command_name(const QString &pid) {
  QFile comm("/proc/" + pid + "/comm");
  return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll()).trimmed() : QString();
}

// The running (not yet reaped) processes named `name` whose parent is `parent`.
QStringList children_named(qint64 parent, const QString &name) {
  QStringList found;
  for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric)
      continue;
    const QStringList fields = stat_fields(pid);
    if (fields.size() > 1 && fields[1].toLongLong() == parent && fields[0] != "Z" &&
        command_name(pid) == name)
      found << pid;
  }
  return found;
}

bool process_ended(const QString &pid) {
  const QStringList fields = stat_fields(pid);
  return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

// Whether the signal's handler is in place (the "caught" mask of the process).
bool catches(qint64 pid, int signo) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return false;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signo - 1)) & 1;
  return false;
}

TEST(TerminationSignals, TheProgramEndsOnEachWithTheShellsStatusForIt) {
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signo);
    QProcess program;
    start_with_default_signals(program, AVBATCH_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(test::wait_until([&] { return catches(program.processId(), signo); }));
    ::kill(static_cast<pid_t>(program.processId()), signo);
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "died of the signal";
    EXPECT_EQ(program.exitCode(), 128 + signo);
  }
}

// A replacement batch with two ffmpeg runs under way; ffmpeg reads its input
// at the video's own pace (-re), so they are still running when the signal
// comes.
TEST(TerminationSignals, SigtermDuringABatchKillsTheToolsAndLeavesNoTemporaryFile) {
  TempDir tmp;
  test::VideoSpec spec;
  spec.seconds = 20;
  spec.width = 160;
  spec.height = 120;
  const QString a = test::make_video(tmp.file("in/a.mp4"), spec);
  const QString b = tmp.file("in/b.mp4");
  ASSERT_TRUE(QFile::copy(a, b));
  const QString tone = test::make_tone(tmp.file("in/tone.mp3"), 2);
  const QString paced = test::write_script(
      tmp.file("tool/ffmpeg"),
      QString("exec '%1' -re \"$@\"").arg(QStandardPaths::findExecutable("ffmpeg")));
  const QString out = tmp.file("out");

  QProcess window;
  start_with_default_signals(window, WINDOW_BATCH, {paced, out, tone, a, b});
  ASSERT_TRUE(window.waitForStarted());
  QStringList tools;
  const bool running = test::wait_until([&] {
    tools = children_named(window.processId(), "ffmpeg");
    return tools.size() == 2 && !test::folder_entries(out).isEmpty();
  });
  if (!running)
    window.kill();
  ASSERT_TRUE(running) << window.readAllStandardError().toStdString();

  ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
  ASSERT_TRUE(window.waitForFinished(20000)) << "still running";
  EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << "died of the signal";
  EXPECT_EQ(window.exitCode(), 128 + SIGTERM);
  for (const QString &pid : tools) {
    const bool ended = test::wait_until([&] { return process_ended(pid); }, 5000);
    if (!ended)
      ::kill(pid.toInt(), SIGKILL);
    EXPECT_TRUE(ended) << "ffmpeg " << pid.toStdString() << " outlived the program";
  }
  const QStringList left = test::folder_entries(out);
  EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(", ").toStdString();
}

} // namespace
} // namespace avbatch
