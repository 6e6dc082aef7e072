#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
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
  test::TestWindow w;
  w.show();
  EXPECT_TRUE(w.seam->boxes.isEmpty()); // nothing at start-up
  child<QListWidget>(w.app, "videoList")->addItem("/some/video.mp4");

  for (QPushButton *b :
       {child<QPushButton>(w.app, "extractButton"), child<QPushButton>(w.app, "muteButton"),
        child<QPushButton>(w.app, "replaceButton")}) {
    b->click();
    QApplication::processEvents();
  }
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
  locate_ffmpeg_at_startup();
  test::TestWindow w;
  EXPECT_FALSE(w.app.ensure_ffmpeg());
  const QString tool = test::write_script(empty_.file("ffmpeg"), "exit 0");
  EXPECT_TRUE(w.app.ensure_ffmpeg());
  EXPECT_EQ(w.seam->boxes.size(), 1);
  EXPECT_EQ(ffmpeg_bin().value_or(QString()), tool);
  EXPECT_EQ(qgetenv("FFMPEG_EXE"), tool.toLocal8Bit());
}

} // namespace
} // namespace avbatch
