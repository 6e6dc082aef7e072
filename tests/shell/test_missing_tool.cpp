// The window without an ffmpeg program, and the search for one, which runs
// off the window's thread.

#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

// No ffmpeg anywhere: an empty search path, no FFMPEG_EXE, nothing beside
// the test program.
class NoTool : public ::testing::Test {
protected:
  void SetUp() override {
    old_path_ = qgetenv("PATH");
    had_exe_ = qEnvironmentVariableIsSet("FFMPEG_EXE");
    old_exe_ = qgetenv("FFMPEG_EXE");
    qputenv("PATH", empty_.path().toLocal8Bit());
    qunsetenv("FFMPEG_EXE");
    set_ffmpeg_bin(std::nullopt);
  }
  void TearDown() override {
    qputenv("PATH", old_path_);
    if (had_exe_)
      qputenv("FFMPEG_EXE", old_exe_);
    else
      qunsetenv("FFMPEG_EXE");
    set_ffmpeg_bin(std::nullopt);
  }
  test::TempDir empty_;
  QByteArray old_path_, old_exe_;
  bool had_exe_ = false;
};

TEST_F(NoTool, WindowOpensAndEveryCommandShowsTheMissingToolBoxAndStartsNothing) {
  test::TestWindow w;
  w.app.search_tool(); // as the program does at start-up
  w.show();
  ASSERT_TRUE(w.ended());
  EXPECT_TRUE(w.seam->boxes.isEmpty()); // nothing at start-up
  child<QListWidget>(w.app, "videoList")->addItem("/some/video.mp4");

  for (QPushButton *b :
       {child<QPushButton>(w.app, "extractButton"), child<QPushButton>(w.app, "muteButton"),
        child<QPushButton>(w.app, "replaceButton")}) {
    b->click();
    QApplication::processEvents();
  }
  ASSERT_TRUE(w.ended());
  ASSERT_EQ(w.seam->boxes.size(), 3);
  for (const auto &box : w.seam->boxes) {
    EXPECT_EQ(box.kind, "error");
    EXPECT_EQ(box.title, QStringLiteral("缺少 FFmpeg"));
    EXPECT_EQ(box.text, missing_ffmpeg_message());
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("未检测到 FFmpeg，无法进行音视频处理。\n\n")));
  }
  EXPECT_EQ(w.status(), QStringLiteral("就绪"));
  EXPECT_FALSE(w.app.batch_running());
  EXPECT_FALSE(qEnvironmentVariableIsSet("FFMPEG_EXE"));
}

TEST_F(NoTool, AToolPutOnThePathLaterIsFoundByTheNextCommand) {
  test::TestWindow w;
  w.app.search_tool();
  ASSERT_TRUE(w.ended());
  int ran = 0;
  w.app.ensure_ffmpeg([&] { ++ran; });
  ASSERT_TRUE(w.ended());
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(w.seam->boxes.size(), 1);
  const QString tool = test::write_script(empty_.file("ffmpeg"), "exit 0");
  w.app.ensure_ffmpeg([&] { ++ran; });
  ASSERT_TRUE(w.ended());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(w.seam->boxes.size(), 1);
  EXPECT_EQ(ffmpeg_bin().value_or(QString()), tool);
  EXPECT_EQ(qgetenv("FFMPEG_EXE"), tool.toLocal8Bit());
}

// An FFMPEG_EXE passed over for the tool on the search path is told in the
// log: by the search at start-up when the window opens, and by a search
// before a command at the head of its batch's log.
TEST_F(NoTool, APassedOverFfmpegExeIsToldAtTheHeadOfTheLog) {
  const QString hanging = test::write_script(empty_.file("hanging/ffmpeg"), "exec /bin/sleep 30");
  const QString tool = test::write_script(empty_.file("ffmpeg"), "exit 0");
  qputenv("FFMPEG_EXE", hanging.toLocal8Bit());
  locate_ffmpeg_at_startup();
  auto *seam = new test::FakeSeam;
  MainWindow app(false, std::unique_ptr<UiSeam>(seam));
  auto *log = child<QPlainTextEdit>(app, "logView");
  EXPECT_EQ(log->toPlainText(), QStringLiteral("环境变量 FFMPEG_EXE 指定的 ") + hanging +
                                    QStringLiteral(" 在 2 秒内没有回应 -version，已改用 ") + tool +
                                    "\n");

  // Unlocated again, with another FFMPEG_EXE: the command searches.
  set_ffmpeg_bin(std::nullopt);
  const QString failing = test::write_script(empty_.file("failing/ffmpeg"), "exit 1");
  qputenv("FFMPEG_EXE", failing.toLocal8Bit());
  test::write_file(empty_.file("videos/a.mp4"), "not a video");
  child<QListWidget>(app, "videoList")->addItem(empty_.file("videos/a.mp4"));
  child<QLineEdit>(app, "outputFolderEdit")->setText(empty_.file("out"));
  child<QPushButton>(app, "muteButton")->click();
  // The search runs off the window's thread; the batch follows it.
  QStringList lines;
  ASSERT_TRUE(test::wait_until(
      [&] {
        lines = log->toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.size() >= 2 && !app.tool_search_running() && !app.batch_running();
      },
      60000));
  ASSERT_GE(lines.size(), 2) << "the batch's own lines follow";
  EXPECT_EQ(lines[0],
            QStringLiteral("环境变量 FFMPEG_EXE 指定的 ") + failing +
                QStringLiteral(" 无法使用（不存在、不可执行或运行 -version 出错），已改用 ") +
                tool);
  EXPECT_TRUE(lines[1].contains("a.mp4")) << lines[1].toStdString();
}

// A tool slow to answer its "-version" probe holds neither the window nor
// the command pressed meanwhile: the window goes on answering, and the
// command goes on once the search has found the tool.
TEST_F(NoTool, TheWindowAnswersWhileTheSearchWaitsForASlowTool) {
  test::TestWindow w;
  // Made with the search path the test started with; the search then sees
  // no tool but the stand-in.
  qputenv("PATH", old_path_);
  const QString real = QStandardPaths::findExecutable("ffmpeg");
  ASSERT_FALSE(real.isEmpty());
  test::VideoSpec spec;
  spec.seconds = 1;
  const QString video = test::make_video(w.tmp.file("in/clip.mp4"), spec);
  qputenv("PATH", empty_.path().toLocal8Bit());
  // Answers "-version" only once released; hands every other run to ffmpeg.
  const QString started = w.tmp.file("probe-started"), release = w.tmp.file("probe-released");
  const QString tool = test::write_script(
      w.tmp.file("tool/ffmpeg"), QString("if [ \"$1\" = -version ]; then\n"
                                         "  : > '%1'\n"
                                         "  while [ ! -e '%2' ]; do /bin/sleep 0.05; done\n"
                                         "  echo 'ffmpeg version (stand-in)'\n"
                                         "  exit 0\n"
                                         "fi\n"
                                         "exec '%3' \"$@\"\n")
                                     .arg(started, release, real));
  qputenv("FFMPEG_EXE", QFile::encodeName(tool));
  child<QListWidget>(w.app, "videoList")->addItem(video);
  w.set_out_dir(w.tmp.file("out"));
  w.show();

  child<QPushButton>(w.app, "extractButton")->click();
  ASSERT_TRUE(test::wait_until([&] { return QFileInfo::exists(started); }, 60000));
  // The probe runs and the window's thread takes its events.
  bool answered = false;
  QTimer::singleShot(0, &w.app, [&] { answered = true; });
  ASSERT_TRUE(test::wait_until([&] { return answered; }));
  EXPECT_TRUE(w.app.tool_search_running());
  EXPECT_FALSE(w.app.batch_running());
  EXPECT_TRUE(w.seam->boxes.isEmpty());
  EXPECT_EQ(w.status(), QStringLiteral("就绪"));

  test::write_file(release, "");
  ASSERT_TRUE(w.finished());
  EXPECT_EQ(w.log_lines(), QStringList{QStringLiteral("提取完成：clip.mp3")});
  EXPECT_EQ(ffmpeg_bin().value_or(QString()), tool);
}

} // namespace
} // namespace avbatch
