// Output folders that are not what they seem: a file, a folder the user may
// not write to, a folder inside the input folder.

#include "fault_child_support.h"
#include "fault_media_support.h"
#include "fault_support.h"
#include "media_ops/process_runner.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace avbatch {
namespace {

using namespace test;

using Command = void (MainWindow::*)();

struct NamedCommand {
  const char *label;
  Command run;
  const char *failure_phrase; // the job's own failure text; "出错：" when it has none
};

const NamedCommand COMMANDS[] = {
    {"extract", &MainWindow::extract, "出错："},
    {"mute", &MainWindow::make_silent_copies, "静音失败（优先保真 copy 出错）："},
    {"replace", &MainWindow::replace_audio, "替换失败（优先保真 mux 出错）："},
};

// Runs each command on `videos` with `tone` into `out`, and checks that
// every job failed with one entry that names its video or the output folder.
void expect_every_job_fails(const QStringList &videos, const QString &tone, const QString &out) {
  for (const NamedCommand &c : COMMANDS) {
    SCOPED_TRACE(c.label);
    Window w;
    child<QListWidget>(w.app, "videoList")->addItems(videos);
    child<QListWidget>(w.app, "audioList")->addItem(tone);
    child<QCheckBox>(w.app, "loopCheck")->setChecked(true);
    w.set_out_dir(out);
    (w.app.*c.run)();
    ASSERT_TRUE(w.seam->boxes.isEmpty());
    ASSERT_TRUE(w.ended());
    const QList<LogEntry> entries = w.entries();
    ASSERT_EQ(entries.size(), videos.size())
        << child<QPlainTextEdit>(w.app, "logView")->toPlainText().toStdString();
    for (const QString &video : videos) {
      const QString name = QFileInfo(video).fileName();
      int found = 0;
      for (const LogEntry &e : entries) {
        const bool tool_failed = e.first == QString::fromUtf8(c.failure_phrase) + name;
        const bool raised = e.first.startsWith(QStringLiteral("出错：")) &&
                            (e.text.contains(name) || e.text.contains(QDir::cleanPath(out)));
        found += tool_failed || raised;
      }
      EXPECT_GE(found, 1) << name.toStdString() << "\n"
                          << child<QPlainTextEdit>(w.app, "logView")->toPlainText().toStdString();
    }
    // Every job failed, and the status says so.
    EXPECT_EQ(w.status(), w.end_status());
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("完成：成功 0 个")))
        << w.status().toStdString();
    EXPECT_EQ(running_tool_count(), 0);
    EXPECT_EQ(live_children(), QStringList{});
  }
}

TEST(FaultFolders, AnOutputFolderThatIsAFileFailsEveryJobAndKeepsTheFile) {
  TempDir tmp;
  const QStringList videos{good_video(tmp.file("in/a.mp4")), good_video(tmp.file("in/b.mkv"))};
  const QString tone = make_tone(tmp.file("tone.mp3"), 1.0);
  write_file(tmp.file("out"), "an earlier file named out");
  const auto before = snapshot(tmp.path());
  expect_every_job_fails(videos, tone, tmp.file("out"));
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// As root every folder is writable, so the part that writes runs in a child
// process under the user nobody.
TEST(FaultFolders, AFolderWithoutWritePermissionFailsEveryJobAndWritesNothing) {
  TempDir tmp;
  good_video(tmp.file("in/a.mp4"));
  make_tone(tmp.file("in/tone.mp3"), 1.0);
  QDir().mkpath(tmp.file("locked"));
  write_file(tmp.file("locked/keep.txt"), "earlier");
  open_for_all(tmp.path());
  ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("locked")).constData(), 0555), 0);
  const auto before = snapshot(tmp.path());

  const bool root = ::geteuid() == 0;
  const ChildRun run = run_child("NoWritePermission", tmp.path(), root);
  if (root && (!run.started || run.exit_code == CHILD_CANNOT_DROP))
    GTEST_SKIP() << "this test runs as root and cannot run a child as the user nobody here "
                    "(no permission to change users, or nobody cannot run this program): "
                 << run.output.toStdString();
  ASSERT_TRUE(run.finished) << "the child hung:\n" << run.output.toStdString();
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
  EXPECT_EQ(snapshot(tmp.path()), before);
  EXPECT_EQ(lingering_processes(tmp.path()), QStringList{});
}

TEST(FaultChild, NoWritePermission) {
  const QDir dir(child_dir());
  // The folder itself, and a folder still to be made inside it.
  for (const QString &out : {dir.filePath("locked"), dir.filePath("locked/new")})
    expect_every_job_fails({dir.filePath("in/a.mp4")}, dir.filePath("in/tone.mp3"), out);
  EXPECT_EQ(temporary_files(dir.path()), QStringList{});
}

// The suggested output folder lies inside the input folder; running the
// input folder a second time leaves the earlier outputs out (the walk never
// enters the output folder), and still no file is written over.
TEST(FaultFolders, AnOutputFolderInsideTheInputFolder) {
  TempDir tmp;
  good_video(tmp.file("in/a.mp4"));
  good_video(tmp.file("in/b.mkv"));
  const QString out = tmp.file("in/output");
  const QStringList first_names{"a.mp4", "b.mp4"};
  // The second run does not take the first run's results as new videos.
  const QStringList second_names{"a_1.mp4", "b_1.mp4"};
  for (const QStringList &names : {first_names, second_names}) {
    const auto before = snapshot(tmp.path());
    Window w;
    child<QListWidget>(w.app, "videoList")->addItem(tmp.file("in"));
    w.set_out_dir(out);
    w.app.make_silent_copies();
    ASSERT_TRUE(w.ended());
    QStringList logged;
    for (const LogEntry &e : w.entries())
      logged << e.text;
    logged.sort();
    QStringList wanted;
    for (const QString &n : names)
      wanted << QStringLiteral("静音完成（优先保真）：") + n;
    EXPECT_EQ(logged, wanted);
    const auto after = snapshot(tmp.path());
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(after.size(), before.size() + names.size());
    EXPECT_EQ(temporary_files(tmp.path()), QStringList{});
    EXPECT_EQ(live_children(), QStringList{});
  }
}

} // namespace
} // namespace avbatch
