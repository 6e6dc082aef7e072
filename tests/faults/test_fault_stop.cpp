// Stop pressed at several moments of a real batch, and the window closed
// while the tools run.

#include "batch/program_end.h"
#include "fault_child_support.h"
#include "fault_media_support.h"
#include "fault_support.h"
#include "media_files/pending_files.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace avbatch {
namespace {

using namespace test;

constexpr int VIDEOS = 8;

struct StopMoment {
  const char *label;
  int workers;
  // Stop is pressed before the command when this is empty, else as soon as
  // it holds (polled while the batch runs), or after the end when it never
  // holds.
  std::function<bool(Window &)> press_when;
  bool before_command = false;
  bool stops = false; // jobs are left out
};

// The moment's name, in test names and failure messages.
void PrintTo(const StopMoment &m, std::ostream *os) {
  *os << m.label;
}

int done(Window &w) {
  return child<QProgressBar>(w.app, "progressBar")->value();
}

const StopMoment MOMENTS[] = {
    {"before_the_command", 2, nullptr, true, false},
    {"before_the_first_job_ends", 2, [](Window &) { return true; }, false, true},
    {"mid_batch", 1, [](Window &w) { return done(w) >= 1 && running_tool_count() > 0; }, false,
     true},
    {"while_the_last_job_runs", 1,
     [](Window &w) {
       return (done(w) == VIDEOS - 1 && running_tool_count() > 0) || done(w) == VIDEOS;
     },
     false, false},
    {"after_the_end", 2, [](Window &) { return false; }, false, false},
};

class FaultStop : public ::testing::TestWithParam<StopMoment> {
protected:
  static void SetUpTestSuite() {
    tmp = new TempDir;
    for (int i = 1; i <= VIDEOS; ++i)
      good_video(tmp->file(QStringLiteral("in/clip%1.mp4").arg(i)));
  }
  static void TearDownTestSuite() {
    delete tmp;
    tmp = nullptr;
  }
  static TempDir *tmp;
};

TempDir *FaultStop::tmp = nullptr;

TEST_P(FaultStop, OnlyTheJobsThatRanAreLoggedAndWritten) {
  const StopMoment &m = GetParam();
  const QString out = tmp->file(QString("out_") + m.label);
  write_file(QDir(out).filePath("keep.txt"), "earlier");
  const auto inputs_before = snapshot(tmp->file("in"));

  Window w;
  w.app.set_worker_limit(m.workers);
  for (int i = 1; i <= VIDEOS; ++i)
    child<QListWidget>(w.app, "videoList")
        ->addItem(tmp->file(QStringLiteral("in/clip%1.mp4").arg(i)));
  w.set_out_dir(out);
  child<QComboBox>(w.app, "videoModeCombo")
      ->setCurrentIndex(1); // compat: jobs long enough to catch
  if (m.before_command)
    w.app.stop();
  w.app.make_silent_copies();
  if (m.press_when) {
    if (wait_until([&] { return m.press_when(w) || !w.app.batch_running(); }, 90000) &&
        w.app.batch_running())
      w.app.stop();
  }
  ASSERT_TRUE(w.ended());
  if (m.press_when && !m.before_command && !m.stops)
    w.app.stop(); // after the end: changes nothing

  QList<LogEntry> entries = w.entries();
  const bool noticed = !entries.isEmpty() && entries.last().text == STOP_TEXT;
  if (noticed)
    entries.removeLast();
  const int ran = int(entries.size());
  EXPECT_EQ(done(w), ran);
  if (m.stops) {
    EXPECT_TRUE(noticed);
    EXPECT_LT(ran, VIDEOS);
    EXPECT_LE(ran, std::string(m.label) == "before_the_first_job_ends" ? m.workers : VIDEOS - 1);
    EXPECT_EQ(w.status(),
              QStringLiteral("已停止（已完成 %1 个，剩余跳过）：成功 %1 个，失败 0 个，跳过 0 个")
                  .arg(ran));
  } else {
    EXPECT_FALSE(noticed);
    EXPECT_EQ(ran, VIDEOS);
    EXPECT_EQ(w.status(), QStringLiteral("完成"));
  }
  // Each job that ran wrote its own output; the others wrote nothing.
  QStringList written;
  for (const LogEntry &e : entries) {
    ASSERT_TRUE(e.text.startsWith(QStringLiteral("静音完成（兼容重编码）：")))
        << e.text.toStdString();
    written << e.text.section(QStringLiteral("："), 1);
  }
  written << "keep.txt";
  written.sort();
  EXPECT_EQ(folder_entries(out), written);
  EXPECT_EQ(QFile(QDir(out).filePath("keep.txt")).size(), 7);
  EXPECT_EQ(snapshot(tmp->file("in")), inputs_before);
  EXPECT_EQ(live_children(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Moments, FaultStop, ::testing::ValuesIn(MOMENTS),
                         [](const auto &info) { return std::string(info.param.label); });

// Closing the window ends the program at once: its tools are killed and the
// files its jobs were writing removed, whatever stage each job was in. The
// program's way out runs in a child, since it ends every later tool start.
TEST(FaultClose, ClosingTheWindowWhileToolsRunLeavesNoToolAndNoTemporaryFile) {
  TempDir tmp;
  // Ten seconds each, so that a tool left running would still run when the
  // child looks.
  for (int i = 1; i <= VIDEOS; ++i)
    video_with_sound(tmp.file(QStringLiteral("in/clip%1.mp4").arg(i)), 2, 44100, 10);
  make_tone(tmp.file("in/tone.mp3"), 1.5, 44100, 2, 660);
  write_file(tmp.file("out/keep.txt"), "earlier");
  const auto before = snapshot(tmp.path());

  const ChildRun run = run_child("CloseWhileToolsRun", tmp.path());
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.finished) << "the program did not end:\n" << run.output.toStdString();
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("closed while tools ran")) << run.output.toStdString();

  EXPECT_EQ(lingering_processes(tmp.path()), QStringList{});
  EXPECT_EQ(temporary_files(tmp.path()), QStringList{});
  const auto after = snapshot(tmp.path());
  for (auto it = before.begin(); it != before.end(); ++it)
    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
  // What is left in the output folder are finished results only.
  for (const QString &name : folder_entries(tmp.file("out"))) {
    if (name == "keep.txt")
      continue;
    EXPECT_EQ(probe_streams(tmp.file("out/" + name), "audio").size(), 1) << name.toStdString();
    EXPECT_EQ(probe_streams(tmp.file("out/" + name), "video").size(), 1) << name.toStdString();
  }
}

// The child: a replacement batch in compat mode on four workers, so that at
// the close some jobs are encoding their audio and some run the tool (at
// the video's own pace, so that one left running would run for seconds); the
// window is closed once a tool has run for a moment, and the program then does the
// work of the way out that main() takes after the event loop (the same
// function), short of the exit, so that it can look for tools left behind.
TEST(FaultChild, CloseWhileToolsRun) {
  const QDir dir(child_dir());
  set_ffmpeg_bin(
      write_script(dir.filePath("tool/ffmpeg"),
                   QString("exec '%1' -re \"$@\"").arg(QStandardPaths::findExecutable("ffmpeg"))));
  Window w;
  for (int i = 1; i <= VIDEOS; ++i)
    child<QListWidget>(w.app, "videoList")
        ->addItem(dir.filePath(QStringLiteral("in/clip%1.mp4").arg(i)));
  child<QListWidget>(w.app, "audioList")->addItem(dir.filePath("in/tone.mp3"));
  child<QCheckBox>(w.app, "loopCheck")->setChecked(true);
  w.set_out_dir(dir.filePath("out"));
  child<QComboBox>(w.app, "videoModeCombo")->setCurrentIndex(1);
  int tools_at_close = 0;
  // Closed once a tool has run for half a second: by then it has opened its
  // inputs, so a tool the way out failed to kill would run on for seconds
  // rather than fail at once over its removed temporary audio.
  QElapsedTimer tools_running;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (running_tool_count() == 0 || tools_at_close > 0) {
      tools_running.invalidate();
      return;
    }
    if (!tools_running.isValid())
      tools_running.start();
    if (tools_running.elapsed() >= 500) {
      tools_at_close = running_tool_count();
      w.app.close();
    }
  });
  QTimer::singleShot(0, [&] {
    w.app.replace_audio();
    poll.start(2);
  });
  QTimer::singleShot(60000, [] { QApplication::exit(3); }); // no tool ever ran
  int rc = w.app.run();
  ASSERT_EQ(rc, 0);
  ASSERT_GT(tools_at_close, 0);
  std::printf("closed while tools ran: %d\n", tools_at_close);
  end_running_work();
  // The killed tools are gone at once (zombies until their runners reap
  // them); while this process lives, a tool left running could not have
  // died of its closed pipes instead.
  QStringList left = live_children();
  for (int waited = 0; !left.isEmpty() && waited < 300; waited += 10) {
    QThread::msleep(10);
    left = live_children();
  }
  if (!left.isEmpty()) {
    std::printf("tools still running after the close: %s\n", qPrintable(left.join(", ")));
    rc = 4;
  }
  std::fflush(nullptr);
  std::_Exit(rc);
}

} // namespace
} // namespace avbatch
