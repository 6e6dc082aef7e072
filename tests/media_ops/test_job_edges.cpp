// What the three jobs do with settings and names that real users type and
// have: bitrates without a unit, and names near the file system's limit.

#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/mute_video.h"
#include "media_ops/replace_audio.h"
#include "support/test_support.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace avbatch {
namespace {

using namespace test;

TEST(EncoderBitrate, ABareNumberBelow1000IsKbitAndNonsenseIsRefused) {
  const struct {
    const char *typed;
    const char *given; // nullptr: refused
  } cases[] = {
      {"192", "192k"},      {" 320 ", "320k"}, {"192k", "192k"}, {"320K", "320K"},
      {"128000", "128000"}, {"1.5M", "1.5M"},  {"", ""},         {"96.5", "96.5k"},
      {"abc", nullptr},     {"-5", nullptr},   {"0", nullptr},   {"192kbps", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.given) {
      EXPECT_EQ(encoder_bitrate(c.typed), QString(c.given));
    } else {
      try {
        encoder_bitrate(c.typed);
        ADD_FAILURE() << "accepted";
      } catch (const InvalidBitrate &e) {
        // The entry is named; what to type instead is each front end's to say.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("比特率“%1”无效：").arg(c.typed));
      }
    }
  }
}

TEST(EncoderBitrate, ABareNumberReachesTheEncoderAsKbit) {
  TempDir tmp;
  const QString video = make_video(tmp.file("Trip.mp4"), {});
  EXPECT_EQ(run_extract(video, tmp.file("out"), {AudioFormat::Mp3, "192"}).log_text,
            QStringLiteral("提取完成：Trip.mp3"));
  const int rate =
      probe_streams(tmp.file("out/Trip.mp3"), "audio").front()["bit_rate"].toString().toInt();
  EXPECT_EQ(rate, 192000);
}

// An output folder that cannot be made (a file stands in its way) fails
// each job saying so, before any work.
TEST(JobFolders, AnOutputFolderThatCannotBeMadeFailsTheJob) {
  TempDir tmp;
  const QString video = make_video(tmp.file("a.mp4"), {});
  write_file(tmp.file("blocker"), "a file, not a folder");
  const MediaPath out(tmp.file("blocker/out"));
  const struct {
    const char *job;
    std::function<JobResult()> run;
  } cases[] = {
      {"extract", [&] { return run_extract(video, out); }},
      {"mute", [&] { return run_mute(video, out); }},
      {"replace", [&] { return run_replace(video, video, out); }},
  };
  for (const auto &c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.job << ": no failure";
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("blocker")) << c.job << ": " << e.what();
    }
  }
}

// Temporary names are short whatever the output's: a stem of 232 bytes
// (Chinese, 3 bytes a character, plus letters) still fits every job's
// output, and an output name too long for the file system fails plainly.
class LongNames : public ::testing::Test {
protected:
  void SetUp() override {
    set_ffmpeg_bin(QStandardPaths::findExecutable("ffmpeg"));
    stem = QString(76, QChar(u'视')) + "abcd"; // 228 + 4 = 232 bytes
    ASSERT_EQ(stem.toUtf8().size(), 232);
  }
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }
  TempDir tmp;
  QString stem;
};

TEST_F(LongNames, A232ByteStemWorksInAllThreeJobs) {
  const QString video = make_video(tmp.file("in/" + stem + ".mkv"), {});
  const QString tone = make_tone(tmp.file("tone.mp3"), 1.0);
  const QString out = tmp.file("out");
  EXPECT_EQ(run_extract(video, out).log_text, "提取完成：" + stem + ".mp3");
  EXPECT_EQ(run_mute(video, out).log_text, "静音完成（优先保真）：" + stem + ".mp4");
  // Output and source in one folder: the longest name of the three.
  EXPECT_EQ(run_replace(video, tone, tmp.file("in"), {VideoMode::Fidelity, 0.5}).log_text,
            "替换完成（优先保真）：" + stem + "_replace_audio.mp4");
  EXPECT_EQ(folder_entries(out), (QStringList{stem + ".mp3", stem + ".mp4"}));
  EXPECT_EQ(folder_entries(tmp.file("in")),
            (QStringList{stem + ".mkv", stem + "_replace_audio.mp4"}));
}

TEST_F(LongNames, AnOutputNameTooLongForTheFileSystemFailsSayingSo) {
  const QString long_stem = QString(80, QChar(u'视')); // 240 bytes
  const QString video = make_video(tmp.file("in/" + long_stem + ".mkv"), {});
  try {
    run_replace(video, make_tone(tmp.file("tone.mp3"), 1.0), tmp.file("in"),
                {VideoMode::Fidelity, 0.5});
    ADD_FAILURE() << "a name of 258 bytes was accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("输出文件名过长（258 字节")) << e.what();
  }
  EXPECT_EQ(folder_entries(tmp.file("in")), QStringList{long_stem + ".mkv"});
}

// Names the tool could read as an option: a relative output folder "-x" and
// a video named "-i.mkv", typed in the window relative to the current folder.
TEST_F(LongNames, NamesBeginningWithADashReachTheToolAsFiles) {
  const QString old_cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(tmp.path()));
  make_video(tmp.file("-i.mkv"), {});
  const QString tone = make_tone(tmp.file("tone.mp3"), 1.0);
  const QString muted = run_mute(MediaPath("-i.mkv"), MediaPath("-x")).log_text;
  const QString replaced =
      run_replace(MediaPath("-i.mkv"), tone, MediaPath("-y"), {VideoMode::Fidelity, 0.5}).log_text;
  QDir::setCurrent(old_cwd);
  EXPECT_EQ(muted, "静音完成（优先保真）：-i.mp4");
  EXPECT_EQ(replaced, "替换完成（优先保真）：-i.mp4");
  EXPECT_EQ(folder_entries(tmp.file("-x")), QStringList{"-i.mp4"});
  EXPECT_EQ(folder_entries(tmp.file("-y")), QStringList{"-i.mp4"});
}

} // namespace
} // namespace avbatch
