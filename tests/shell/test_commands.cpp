#include "fake_seam.h"
#include "shell/app.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

class Commands : public ::testing::Test {
protected:
  test::FakeSeam *seam = new test::FakeSeam;
  App app{false, std::unique_ptr<UiSeam>(seam)};
  test::TempDir tmp;

  QString video(const QString &rel, bool audio = true) {
    test::VideoSpec spec;
    spec.seconds = 1;
    spec.audio = audio;
    return test::make_video(tmp.file(rel), spec);
  }
  bool finished() {
    return test::wait_until([&] { return !app.batch_running(); });
  }
  QStringList log_lines() const { return app.log->toPlainText().split('\n', Qt::SkipEmptyParts); }
};

TEST_F(Commands, NoUsableVideoGivesTheWarningAndStartsNothing) {
  const QString gone = video("gone.mp4");
  QFile::remove(gone);
  test::write_file(tmp.file("notes.txt"), "x");
  for (const QStringList &list : {QStringList{}, QStringList{gone, tmp.file("notes.txt")}}) {
    app.vlist_main->clear();
    app.vlist_main->addItems(list);
    seam->boxes.clear();
    app.on_extract();
    app.on_mute_from_main();
    ASSERT_EQ(seam->boxes.size(), 2);
    for (const auto &box : seam->boxes) {
      EXPECT_EQ(box.kind, "warning");
      EXPECT_EQ(box.title, QStringLiteral("提示"));
      EXPECT_EQ(box.text, QStringLiteral("请先添加视频文件。"));
    }
    EXPECT_EQ(app.status(), QStringLiteral("就绪"));
    EXPECT_FALSE(app.batch_running());
  }
}

TEST_F(Commands, ExtractionFollowsTheListOrderOncePerVideoWithTrimmedSettings) {
  const QString b = video("in/b.mkv"), a = video("in/a.mp4");
  app.vlist_main->addItems({b, a, b});
  app.set_out_dir_var("  " + tmp.file("out") + "  ");
  app.extract_fmt_cb->setCurrentIndex(1); // wav
  app.extract_samplerate_entry->setText(" 22050 ");
  app.workers = 1; // log order is job order
  app.on_extract();
  EXPECT_EQ(app.status(), QStringLiteral("开始处理 2 个任务…"));
  app.extract_fmt_cb->setCurrentIndex(0); // changing settings now changes nothing
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(),
            QStringList({QStringLiteral("提取完成：b.wav"), QStringLiteral("提取完成：a.wav")}));
  EXPECT_EQ(app.status(), QStringLiteral("完成"));
  for (const char *name : {"a.wav", "b.wav"}) {
    const auto streams = test::probe_streams(tmp.file(QString("out/") + name), "audio");
    ASSERT_EQ(streams.size(), 1) << name;
    EXPECT_EQ(streams[0]["sample_rate"].toString(), "22050");
  }
  EXPECT_EQ(seam->opened, QStringList{tmp.file("out")});
}

TEST_F(Commands, TwoVideosWithOneStemNeverShareAnOutputFile) {
  const QString one = video("x/Clip.mp4"), two = video("y/Clip.mkv");
  app.vlist_main->addItems({one, two});
  app.set_out_dir_var(tmp.file("out"));
  app.on_extract();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(QFileInfo(tmp.file("out/Clip.mp3")).isFile());
  EXPECT_TRUE(QFileInfo(tmp.file("out/Clip_1.mp3")).isFile());
  EXPECT_EQ(log_lines().size(), 2);
}

TEST_F(Commands, SilentCopiesInCompatModeFromTheLabel) {
  const QString v = video("in/talk.mkv");
  app.vlist_main->addItem(tmp.file("in")); // a folder row stands for its videos
  app.set_out_dir_var(tmp.file("out"));
  app.video_mode_cb->setCurrentIndex(1); // 兼容模式（重编码）
  app.on_mute_from_main();
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("静音完成（兼容重编码）：talk.mp4")});
  EXPECT_EQ(test::probe_streams(tmp.file("out/talk.mp4"), "video").size(), 1);
  EXPECT_TRUE(test::probe_streams(tmp.file("out/talk.mp4"), "audio").isEmpty());
}

TEST_F(Commands, ReplacementWarnsForMissingVideosFirstThenForMissingAudio) {
  app.on_replace();
  const QString v = video("v.mp4");
  app.vlist_main->addItem(v);
  app.audio_box->addItem(tmp.file("gone.mp3"));
  app.on_replace();
  ASSERT_EQ(seam->boxes.size(), 2);
  EXPECT_EQ(seam->boxes[0].text, QStringLiteral("请先添加视频文件。"));
  EXPECT_EQ(seam->boxes[1].title, QStringLiteral("提示"));
  EXPECT_EQ(seam->boxes[1].text, QStringLiteral("请添加至少一个音频文件。"));
  EXPECT_FALSE(app.batch_running());
}

TEST_F(Commands, ReplacementPairsInNaturalOrderAndLeavesExtraVideosOut) {
  const QString v10 = video("in/ep10.mp4"), v2 = video("in/ep2.mp4", false),
                v1 = video("in/ep1.mkv");
  const QString a2 = test::make_tone(tmp.file("a/song2.mp3"), 0.4);
  const QString a1 = test::make_tone(tmp.file("a/song1.wav"), 2.0);
  app.vlist_main->addItems({v10, v2, v1});
  app.audio_box->addItems({a2, a1});
  app.set_out_dir_var(tmp.file("out"));
  app.fade_out_entry->setText("abc"); // falls back to 1.5 s
  app.workers = 1;
  app.on_replace();
  EXPECT_EQ(app.status(), QStringLiteral("开始处理 2 个任务…"));
  ASSERT_TRUE(finished());
  EXPECT_EQ(log_lines(), QStringList({QStringLiteral("替换完成（优先保真）：ep1.mp4"),
                                      QStringLiteral("替换完成（优先保真）：ep2.mp4")}));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out/ep10.mp4")));
  for (const char *name : {"out/ep1.mp4", "out/ep2.mp4"}) {
    EXPECT_EQ(test::probe_streams(tmp.file(name), "audio").size(), 1) << name;
    EXPECT_NEAR(test::probe_duration(tmp.file(name)), 1.0, 0.15) << name;
  }
  EXPECT_EQ(QDir(tmp.file("out")).entryList(QDir::Files).size(), 2); // no temporary files left
}

} // namespace
} // namespace avbatch
