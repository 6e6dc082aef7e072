// Replacement paired by file name and by a pairing table, run end to end by
// the real program with the real ffmpeg: which sound each output carries,
// heard by its pitch and level.

#include "cli_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>

namespace avbatch {
namespace {

using namespace test;

class CliPairing : public ::testing::Test {
protected:
  QString silent_video(const QString &rel, double seconds = 1) {
    VideoSpec spec;
    spec.seconds = seconds;
    spec.audio = false;
    spec.width = 160;
    spec.height = 96;
    return make_video(tmp.file(rel), spec);
  }
  double pitch(const QString &rel) { return dominant_frequency(tmp.file(rel), 0.2, 0.5); }

  TempDir tmp;
};

TEST_F(CliPairing, ByNameEachVideoGetsItsSameNamedVoiceOver) {
  for (const QString name : {"clip_01.mp4", "clip_02.mp4", "clip_03.mp4"})
    silent_video("v/" + name);
  // "0 intro" sorts first: pairing in order would give it to clip_01.
  make_tone(tmp.file("a/0 intro.wav"), 2, 44100, 1, 500);
  make_tone(tmp.file("a/Clip 01.wav"), 2, 44100, 1, 300);
  make_tone(tmp.file("a/ＣＬＩＰ－02.wav"), 2, 44100, 1, 800);
  const CliResult r = run_cli({"replace", "--pair-by-name", "--audio", tmp.file("a"), "--workers",
                               "1", "-o", tmp.file("out"), tmp.file("v")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(
      QStringLiteral("按文件名配对后有 1 个视频没有同名的音频文件（未配对），不会处理")))
      << r.err.toStdString();
  EXPECT_NEAR(pitch("out/clip_01.mp4"), 300, 15);
  EXPECT_NEAR(pitch("out/clip_02.mp4"), 800, 15);
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out/clip_03.mp4")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("共 2 个任务"))) << r.out.toStdString();
}

TEST_F(CliPairing, ATableGivesEachPairItsAudioStartAndGain) {
  silent_video("clips/a.mp4", 1.5);
  silent_video("clips/b.mp4", 1.5);
  // 300 Hz for two seconds, then 800 Hz: where the song starts is heard.
  make_sound(tmp.file("songs/song.wav"), "0.5*sin(2*PI*t*if(lt(t,2),300,800))", 5, 1);
  write_file(tmp.file("lists/pairs.csv"), "\xEF\xBB\xBFvideo,audio,start,gain\r\n"
                                          "../clips/a.mp4,../songs/song.wav,2.5,-20\r\n"
                                          "\"../clips/b.mp4\",../songs/song.wav,,\r\n");
  // No inputs: the table's videos; the table is found from another folder.
  const CliResult r = run_cli({"replace", "--pairs", tmp.file("lists/pairs.csv"), "--fade", "0",
                               "--workers", "1", "-o", tmp.file("out")},
                              tmp.path());
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_NEAR(pitch("out/a.mp4"), 800, 15);
  EXPECT_NEAR(pitch("out/b.mp4"), 300, 15);
  const double a = rms_level(tmp.file("out/a.mp4"), 0.2, 1.0);
  const double b = rms_level(tmp.file("out/b.mp4"), 0.2, 1.0);
  ASSERT_GT(b, 0);
  EXPECT_NEAR(20 * std::log10(a / b), -20, 1.5);

  // A bad row stops everything before a job runs, with its line.
  write_file(tmp.file("lists/bad.csv"), "video,audio,gain\n../clips/a.mp4,../songs/song.wav,x\n");
  const CliResult bad = run_cli(
      {"replace", "--pairs", tmp.file("lists/bad.csv"), "-o", tmp.file("out2")}, tmp.path());
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.err.contains(QStringLiteral("配对表第 2 行：gain"))) << bad.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out2")));
}

} // namespace
} // namespace avbatch
