// What the pairing preview adds to the replacement plan: the videos left
// out, the names outputs wanted, and the bed in words.

#include "batch/replace_preview.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

test::VideoSpec seconds(double s, bool audio = true) {
  test::VideoSpec spec;
  spec.seconds = s;
  spec.audio = audio;
  return spec;
}

using namespace test;

QStringList names(const QList<MediaPath> &paths) {
  QStringList n;
  for (const MediaPath &p : paths)
    n << p.name();
  return n;
}

// Files with media extensions; the planner looks at names only.
QList<MediaPath> stand_ins(const TempDir &tmp, const QStringList &relative) {
  QList<MediaPath> paths;
  for (const QString &r : relative) {
    write_file(tmp.file(r), "stand-in");
    paths << MediaPath(tmp.file(r));
  }
  return paths;
}

// Sorted by name with numbers compared as numbers, the videos run ep1, ep2, ep3, ep10. The two
// audios go to the first two, and ep3 and ep10 are left out in that same order; plain text order
// would have put ep10 ahead of ep2.
TEST(ReplacePreview, PairingInOrderLeavesTheVideosBeyondTheLastAudioOut) {
  TempDir tmp;
  // Added out of order: the plan and the left-out list follow name order.
  const auto videos = stand_ins(tmp, {"v/ep10.mp4", "v/ep2.mp4", "v/ep1.mp4", "v/ep3.mp4"});
  const auto audios = stand_ins(tmp, {"a/b.mp3", "a/a.mp3"});
  // The fixed seed makes the random pairing below repeat from run to run.
  std::mt19937_64 rng(1);
  const ReplaceSettings in_order{tmp.file("out"), 1.5, VideoMode::Fidelity, false, false};
  const ReplacePreview p = preview_replace_command(videos, audios, in_order, rng);
  ASSERT_EQ(p.jobs.size(), 2u);
  EXPECT_EQ(p.jobs[0].source().name(), "ep1.mp4");
  EXPECT_EQ(p.jobs[1].source().name(), "ep2.mp4");
  EXPECT_EQ(names(p.left_out), QStringList({"ep3.mp4", "ep10.mp4"}));
  EXPECT_DOUBLE_EQ(p.rules.fade_out_sec, 1.5);

  for (const bool random : {false, true}) {
    // The last two flags are random pairing and reuse of the audios in turn. With exactly one of
    // them set in each round, two audios still serve all four videos, so nothing is left out.
    const ReplaceSettings every{tmp.file("out"), 2, VideoMode::Fidelity, random, !random};
    const ReplacePreview all = preview_replace_command(videos, audios, every, rng);
    EXPECT_EQ(all.jobs.size(), 4u) << "random " << random;
    EXPECT_TRUE(all.left_out.isEmpty()) << "random " << random;
  }
}

TEST(ReplacePreview, WantedNamesShowWhatTookAnOutputsName) {
  TempDir tmp;
  // Two videos of one name in different folders, and a file already where
  // a third one's output wants to go.
  const auto videos = stand_ins(tmp, {"d1/x.mp4", "d2/x.mp4", "d3/y.mkv"});
  const auto audios = stand_ins(tmp, {"a/a.mp3"});
  write_file(tmp.file("out/y.mp4"), "an earlier file");
  std::mt19937_64 rng(1);
  const ReplaceSettings s{tmp.file("out"), 1.5, VideoMode::Fidelity, false, true};
  const ReplacePreview p = preview_replace_command(videos, audios, s, rng);
  ASSERT_EQ(p.jobs.size(), 3u);
  QStringList planned, wanted;
  for (std::size_t i = 0; i < 3; ++i) {
    planned << p.jobs[i].output().name();
    wanted << p.jobs[i].wanted().name();
  }
  // The second x.mp4 is numbered because of the first job in the batch, y because of the file on
  // disk. The wanted names stay without numbers, so a preview can show both what was asked for and
  // what was given.
  EXPECT_EQ(planned, QStringList({"x.mp4", "x_1.mp4", "y_1.mp4"}));
  EXPECT_EQ(wanted, QStringList({"x.mp4", "x.mp4", "y.mp4"}));
  EXPECT_EQ(p.jobs[2].wanted().parent(), MediaPath(tmp.file("out")));
}

TEST(BedText, LoopedOrCutAndTheFadeAsTheJobDoesThem) {
  // The start and fade-in have defaults, so rows that stop after the text play from 0 with no
  // fade-in. An empty optional stands for a length that could not be read, which is worded
  // differently from a length of 0.
  const struct {
    const char *rule;
    std::optional<double> video, audio;
    double fade;
    const char *text;
    double start = 0, fade_in = 0;
  } cases[] = {
      {"short audio loops to 0.1 s past the video", 10.0, 3.0, 1.5,
       "循环 4 遍，截至 10.1 秒（音频 3.0 秒），结尾淡出 1.5 秒"},
      {"the 0.1 s past the end can need one pass more", 10.0, 2.5, 1.5,
       "循环 5 遍，截至 10.1 秒（音频 2.5 秒），结尾淡出 1.5 秒"},
      {"long audio is cut at the video's end", 10.0, 30.0, 0.5,
       "截取前 10.0 秒（音频 30.0 秒），结尾淡出 0.5 秒"},
      {"audio exactly as long is cut, not looped", 10.0, 10.0, 1.5,
       "截取前 10.0 秒（音频 10.0 秒），结尾淡出 1.5 秒"},
      {"no fade for 0", 10.0, 30.0, 0.0, "截取前 10.0 秒（音频 30.0 秒），不淡出"},
      {"no fade when negative", 10.0, 30.0, -2.0, "截取前 10.0 秒（音频 30.0 秒），不淡出"},
      {"no fade as long as the video", 10.0, 30.0, 10.0, "截取前 10.0 秒（音频 30.0 秒），不淡出"},
      {"video without a length is skipped", std::nullopt, 3.0, 1.5, "视频时长无法读取，将跳过"},
      {"video of length 0 is skipped", 0.0, 3.0, 1.5, "视频时长无法读取，将跳过"},
      {"unreadable audio fails", 10.0, std::nullopt, 1.5, "音频无法读取，将出错"},
      {"audio of no length cannot loop", 10.0, 0.0, 1.5, "音频时长为零，无法循环，将出错"},
      // The start point and the fade-in, as the job lays the music out.
      {"a late start that leaves too little plays on from the beginning", 50.0, 60.0, 1.5,
       "从第 20.0 秒播至结尾，再从头截取 10.0 秒（音频 60.0 秒），结尾淡出 1.5 秒", 20},
      {"a late start with enough left is cut", 30.0, 60.0, 1.5,
       "从第 20.0 秒起截取 30.0 秒（音频 60.0 秒），结尾淡出 1.5 秒", 20},
      {"a late start in a short file loops from the beginning", 10.0, 3.0, 0,
       "从第 1.0 秒播至结尾，再循环 3 遍，截至 10.1 秒（音频 3.0 秒），不淡出", 1},
      {"a start past the file's end is no start", 10.0, 3.0, 0,
       "循环 4 遍，截至 10.1 秒（音频 3.0 秒），不淡出", 5},
      {"the fade-in is said", 10.0, 30.0, 1.5,
       "截取前 10.0 秒（音频 30.0 秒），开头淡入 2 秒，结尾淡出 1.5 秒", 0, 2},
  };
  // A looped bed must reach 10.1 seconds for a 10-second video: 3.0-second audio needs 4 passes,
  // and 2.5-second audio needs 5, though 4 would fill 10.0 exactly. Starting at 20 in 60 seconds
  // leaves 40, enough for a 30-second video but 10 short for one of 50. Starting at 1 in 3.0
  // seconds gives 2.0, and the other 8.1 take 3 more passes.
  for (const auto &c : cases) {
    const clip::BedRules rules{
        .start_sec = c.start, .fade_in_sec = c.fade_in, .fade_out_sec = c.fade};
    EXPECT_EQ(bed_text(c.video, c.audio, rules), QString::fromUtf8(c.text)) << c.rule;
  }
}

TEST(BedText, LengthsAreReadFromTheFiles) {
  TempDir tmp;
  const MediaPath video(make_video(tmp.file("v.mp4"), seconds(3.0)));
  const MediaPath tone(make_tone(tmp.file("t.wav"), 1.0));
  // Reading the value of an empty optional is undefined, so the test must stop here when no length
  // was read.
  ASSERT_TRUE(video_seconds(video).has_value());
  EXPECT_NEAR(*video_seconds(video), 3.0, 0.05);
  ASSERT_TRUE(audio_seconds(tone).has_value());
  EXPECT_NEAR(*audio_seconds(tone), 1.0, 0.01);
  write_file(tmp.file("broken.mp3"), "not audio");
  // Contents that are not audio and a file that does not exist both give no value rather than 0;
  // the bed text depends on that difference to say whether the audio is unreadable or has no
  // length.
  EXPECT_FALSE(audio_seconds(MediaPath(tmp.file("broken.mp3"))).has_value());
  EXPECT_FALSE(video_seconds(MediaPath(tmp.file("missing.mp4"))).has_value());
}

} // namespace
} // namespace avbatch
