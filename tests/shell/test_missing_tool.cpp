#include "media_ops/ffmpeg_tool.h"
#include "seam_support.h"
#include "shell/main_window.h"
#include "shell/widgets_support.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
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
    set_ffmpeg_bin(std::nullopt);
  }
  test::TempDir empty_;
  QByteArray old_path_, old_exe_;
  bool had_exe_ = false;
};

TEST_F(NoTool, WindowOpensAndEveryCommandShowsTheMissingToolBoxAndStartsNothing) {
  locate_ffmpeg_at_startup();
  auto *seam = new test::FakeSeam;
  MainWindow app(false, std::unique_ptr<UiSeam>(seam));
  app.show();
  QApplication::processEvents();
  EXPECT_TRUE(seam->boxes.isEmpty()); // nothing at start-up
  child<QListWidget>(app, "videoList")->addItem("/some/video.mp4");

  for (QPushButton *b :
       {child<QPushButton>(app, "extractButton"), child<QPushButton>(app, "muteButton"),
        child<QPushButton>(app, "replaceButton")}) {
    b->click();
    QApplication::processEvents();
  }
  ASSERT_EQ(seam->boxes.size(), 3);
  for (const auto &box : seam->boxes) {
    EXPECT_EQ(box.kind, "error");
    EXPECT_EQ(box.title, QStringLiteral("缺少 FFmpeg"));
    EXPECT_EQ(box.text, missing_ffmpeg_message());
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("未检测到 FFmpeg，无法进行音视频处理。\n\n")));
  }
  EXPECT_EQ(app.status_text(), QStringLiteral("就绪"));
  EXPECT_FALSE(app.batch_running());
  EXPECT_FALSE(qEnvironmentVariableIsSet("FFMPEG_EXE"));
}

TEST_F(NoTool, AToolPutOnThePathLaterIsFoundByTheNextCommand) {
  locate_ffmpeg_at_startup();
  auto *seam = new test::FakeSeam;
  MainWindow app(false, std::unique_ptr<UiSeam>(seam));
  EXPECT_FALSE(app.ensure_ffmpeg());
  const QString tool = test::write_script(empty_.file("ffmpeg"), "exit 0");
  EXPECT_TRUE(app.ensure_ffmpeg());
  EXPECT_EQ(seam->boxes.size(), 1);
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
  app.set_out_dir_text(empty_.file("out"));
  child<QPushButton>(app, "muteButton")->click();
  ASSERT_TRUE(test::wait_until([&] { return !app.batch_running(); }, 60000));
  QApplication::processEvents();
  const QStringList lines = log->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 2) << "the batch's own lines follow";
  EXPECT_EQ(lines[0],
            QStringLiteral("环境变量 FFMPEG_EXE 指定的 ") + failing +
                QStringLiteral(" 无法使用（不存在、不可执行或运行 -version 出错），已改用 ") +
                tool);
  EXPECT_TRUE(lines[1].contains("a.mp4")) << lines[1].toStdString();
}

} // namespace
} // namespace avbatch
