// The sound options in the replacement and extraction jobs, planned as the
// program plans them: the video's own sound under the music, ducking,
// loudness, fade-in and start point, measured in the files written.

#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/sound_bed.h"
#include "media_ops/sound_options.h"
#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace avbatch {
namespace {

using test::TempDir;

// The video's own sound is a 1000 Hz tone, the music a 440 Hz one, so that
// each can be heard apart in the mix.
constexpr double OWN_HZ = 1000;
constexpr double MUSIC_HZ = 440;

// A small video (MPEG-4 Part 2, copied as it is) whose sound, the same on
// both channels, is the aevalsrc expression given; no sound when it is
// empty.
QString video_with_sound(const QString &path, const QString &expression, double seconds) {
  QStringList args{"-f", "lavfi", "-i",
                   QString("testsrc=size=160x120:rate=10:duration=%1").arg(seconds)};
  if (!expression.isEmpty())
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("aevalsrc=exprs='%1|%1':sample_rate=44100:duration=%2")
                .arg(expression)
                .arg(seconds)
         << "-c:a"
         << "aac"
         << "-b:a"
         << "192k";
  args << "-c:v"
       << "mpeg4" << path;
  test::run_ffmpeg(args);
  return path;
}

double level(const QString &path, double start, double seconds, double hz) {
  return test::tone_level_db(path, start, seconds, hz);
}

class ReplacementSound : public ::testing::Test {
protected:
  void SetUp() override { set_ffmpeg_bin(std::nullopt); }
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }

  // The options of a replacement without a fade-out, which would hide the
  // levels at the end.
  static ReplaceOptions options(const SoundOptions &sound) {
    ReplaceOptions o;
    o.fade_out_sec = NO_FADE;
    o.sound = sound;
    return o;
  }
  // Runs the job planned into a fresh folder and returns its result.
  JobResult replace_job(const QString &video, const QString &music, const ReplaceOptions &o) {
    const JobResult result = test::run_replace(
        MediaPath(video), MediaPath(music), MediaPath(tmp.file(QString("out%1").arg(++runs))), o);
    EXPECT_EQ(result.outcome, JobOutcome::Done) << result.log_text.toStdString();
    return result;
  }
  // The same, giving the output's path.
  QString replace(const QString &video, const QString &music, const SoundOptions &sound) {
    return replace_job(video, music, options(sound)).written.value_or(MediaPath()).qt_text();
  }
  QString music_tone(double seconds = 4) {
    return test::make_sound(tmp.file("music.wav"), QString("0.2*sin(2*PI*%1*t)").arg(MUSIC_HZ),
                            seconds);
  }

  TempDir tmp;
  int runs = 0;
};

TEST(SoundOptions, OnlyOptionsThatChangeTheSoundCount) {
  EXPECT_FALSE(SoundOptions{}.any());
  const struct {
    const char *why;
    SoundOptions options;
    bool any;
  } cases[] = {
      {"own sound kept", {.keep_original = true}, true},
      {"own sound's gain alone: there is no own sound in the result",
       {.original_gain_db = -6},
       false},
      {"ducking alone: nothing to duck under", {.ducking = Ducking::Strong}, false},
      {"music gain", {.music_gain_db = -3}, true},
      {"music gain of 0 dB given", {.music_gain_db = 0}, false},
      {"loudness", {.loudness_lufs = -14}, true},
      {"fade-in", {.fade_in_sec = 0.5}, true},
      {"start point", {.start_sec = 3}, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.options.any(), c.any) << c.why;
  for (const Ducking d : {Ducking::Off, Ducking::Light, Ducking::Medium, Ducking::Strong})
    EXPECT_EQ(ducking_from_name(ducking_name(d)), d);
  EXPECT_EQ(ducking_from_name(" Medium "), Ducking::Medium);
  EXPECT_FALSE(ducking_from_name("loud").has_value());
  EXPECT_EQ(ducking_depth_db(Ducking::Light), 4);
  EXPECT_EQ(ducking_depth_db(Ducking::Medium), 8);
  EXPECT_EQ(ducking_depth_db(Ducking::Strong), 14);
}

// The own sound at its gain and the music at its gain, in the MP4 written,
// with no sample at full scale; the tool copied the audio it was given.
TEST_F(ReplacementSound, KeepsTheOwnSoundUnderTheMusicAtTheirGains) {
  const QString video =
      video_with_sound(tmp.file("talk.mp4"), QString("0.3*sin(2*PI*%1*t)").arg(OWN_HZ), 3);
  const QString music = music_tone();
  const double own_alone = level(video, 1, 1, OWN_HZ);
  const double music_alone = level(music, 1, 1, MUSIC_HZ);
  const struct {
    SoundOptions sound;
    double own_db, music_db;
  } cases[] = {
      {{.keep_original = true}, 0, -12}, // the music's default under the own sound
      {{.keep_original = true, .original_gain_db = -6, .music_gain_db = 3}, -6, 3},
  };
  for (const auto &c : cases) {
    const QString out = replace(video, music, c.sound);
    EXPECT_NEAR(level(out, 1, 1, OWN_HZ) - own_alone, c.own_db, 1.0) << c.own_db;
    EXPECT_NEAR(level(out, 1, 1, MUSIC_HZ) - music_alone, c.music_db, 1.0) << c.music_db;
    const std::vector<float> samples = test::decode_audio(out, 0, -1);
    for (const float s : samples)
      ASSERT_LT(std::abs(s), 1.0f);
    EXPECT_NEAR(test::probe_duration(out), 3.0, 0.1);
  }
}

TEST_F(ReplacementSound, AVideoWithoutSoundOfItsOwnSimplyGetsTheMusic) {
  const QString video = video_with_sound(tmp.file("silent.mp4"), {}, 2);
  const QString music = music_tone();
  const QString out = replace(video, music, {.keep_original = true});
  EXPECT_NEAR(level(out, 0.5, 1, MUSIC_HZ), level(music, 0.5, 1, MUSIC_HZ), 1.0);
}

// The video's own sound speaks in two-second bursts, from 2 s to 4 s and
// from 6 s to 8 s.
TEST_F(ReplacementSound, DucksTheMusicWhileTheOwnSoundIsHeard) {
  const QString video = video_with_sound(
      tmp.file("bursts.mp4"), QString("0.1*sin(2*PI*%1*t)*gte(mod(t,4),2)").arg(OWN_HZ), 8);
  const QString music = music_tone(8);
  const double own_alone = level(video, 2.5, 1, OWN_HZ);
  const QString out = replace(video, music, {.keep_original = true, .ducking = Ducking::Medium});
  for (const double gap : {0.5, 4.5})
    for (const double burst : {2.5, 6.5}) {
      EXPECT_NEAR(level(out, gap, 1, MUSIC_HZ) - level(out, burst, 1, MUSIC_HZ), 8, 2.0)
          << gap << " / " << burst;
      EXPECT_NEAR(level(out, burst, 1, OWN_HZ), own_alone, 1.0) << burst;
    }
}

// A loud own sound and loud clipped music, brought to -14 LUFS: the MP4 the
// user gets measures so, with its true peak at or below -1 dBTP, and the
// job's result carries what it measured in it when asked to.
TEST_F(ReplacementSound, BringsTheResultToTheLoudnessAsked) {
  const QString video =
      video_with_sound(tmp.file("loud.mp4"), QString("0.7*sin(2*PI*%1*t)").arg(OWN_HZ), 4);
  const QString music =
      test::make_sound(tmp.file("square.wav"), "clip(20*sin(2*PI*997*t),-0.9,0.9)", 4);
  ReplaceOptions o = options({.keep_original = true, .music_gain_db = 0, .loudness_lufs = -14});
  EXPECT_FALSE(replace_job(video, music, o).loudness.has_value()) << "measured unasked";
  o.measure_loudness = true;
  const JobResult result = replace_job(video, music, o);
  ASSERT_TRUE(result.written.has_value());
  const test::LoudnessReading reading = test::ffmpeg_loudness(result.written->qt_text());
  EXPECT_NEAR(reading.integrated_lufs, -14, 0.5);
  EXPECT_LE(reading.true_peak_dbtp, -1.0);
  ASSERT_TRUE(result.loudness.has_value());
  EXPECT_NEAR(result.loudness->integrated_lufs, reading.integrated_lufs, 0.15);
  EXPECT_NEAR(result.loudness->true_peak_dbtp, reading.true_peak_dbtp, 0.2);
}

// The sources the loudness is measured on, each 4 s, as the sound of a
// video: for the replacement, its music; for the extraction, its own sound.
struct LoudSource {
  const char *name;
  const char *expression;
};
const LoudSource QUIET{"quiet", "0.0193*sin(2*PI*1000*t)"}; // about -35 LUFS
// A sine driven far into clipping: a square wave whose true peaks lie
// between its samples; about -6 LUFS.
const LoudSource LOUD{"loud", "clip(20*sin(2*PI*997*t),-0.33,0.33)"};
// Soft and loud passages with short clicks far above both.
const LoudSource DYNAMIC{"dynamic", "(0.005+0.045*gte(mod(t,3),1.5))*sin(2*PI*440*t)"
                                    "+0.5*lt(mod(t,0.75),0.001)*sin(2*PI*3000*t)"};

// The file the user gets: the replacement's MP4, or the extraction's MP3 or
// WAV.
enum class Written { Mp4, Mp3, Wav };

struct LoudnessCase {
  const LoudSource *source;
  Written written;
  double target;
};

class LoudnessOfWrittenFiles : public ReplacementSound,
                               public ::testing::WithParamInterface<LoudnessCase> {};

// Every output reaches its target within half a loudness unit with its true
// peak at or below -1 dBTP, as the real ffmpeg measures the file, and the
// job's result states what it measured. The readings are kept as the test's
// properties (--gtest_output=xml).
TEST_P(LoudnessOfWrittenFiles, ReachTheTargetBelowTheTruePeakCeiling) {
  const LoudnessCase c = GetParam();
  const QString sound_of_video =
      c.written == Written::Mp4 ? QString() : QString::fromLatin1(c.source->expression);
  const QString video = video_with_sound(tmp.file("video.mp4"), sound_of_video, 4);
  JobResult result;
  if (c.written == Written::Mp4) {
    const QString music = test::make_sound(tmp.file("music.wav"), c.source->expression, 4);
    ReplaceOptions o = options({.loudness_lufs = c.target});
    o.measure_loudness = true;
    result = replace_job(video, music, o);
  } else {
    ExtractOptions o;
    o.format = c.written == Written::Mp3 ? AudioFormat::Mp3 : AudioFormat::Wav;
    o.loudness_lufs = c.target;
    o.measure_loudness = true;
    result = test::run_extract(MediaPath(video), MediaPath(tmp.file("out")), o);
    EXPECT_EQ(result.log_text, QStringLiteral("提取完成：video.") + audio_format_name(o.format));
  }
  ASSERT_TRUE(result.written.has_value()) << result.log_text.toStdString();
  const test::LoudnessReading reading = test::ffmpeg_loudness(result.written->qt_text());
  RecordProperty("integrated_lufs", QString::number(reading.integrated_lufs).toStdString());
  RecordProperty("true_peak_dbtp", QString::number(reading.true_peak_dbtp).toStdString());
  EXPECT_NEAR(reading.integrated_lufs, c.target, 0.5);
  EXPECT_LE(reading.true_peak_dbtp, -1.0);
  ASSERT_TRUE(result.loudness.has_value());
  EXPECT_NEAR(result.loudness->integrated_lufs, reading.integrated_lufs, 0.15);
}

std::string loudness_case_name(const ::testing::TestParamInfo<LoudnessCase> &info) {
  const char *written[] = {"Mp4", "Mp3", "Wav"};
  return std::string(info.param.source->name) + "_" + written[int(info.param.written)] + "_to" +
         std::to_string(int(-info.param.target));
}

// The same name where GoogleTest prints the case (its XML report).
void PrintTo(const LoudnessCase &c, std::ostream *os) {
  *os << loudness_case_name({c, 0});
}

INSTANTIATE_TEST_SUITE_P(QuietLoudDynamic, LoudnessOfWrittenFiles,
                         ::testing::Values(LoudnessCase{&QUIET, Written::Mp4, -14},
                                           LoudnessCase{&LOUD, Written::Mp4, -14},
                                           LoudnessCase{&DYNAMIC, Written::Mp4, -16},
                                           LoudnessCase{&QUIET, Written::Mp3, -14},
                                           LoudnessCase{&LOUD, Written::Mp3, -23},
                                           LoudnessCase{&DYNAMIC, Written::Mp3, -14},
                                           LoudnessCase{&QUIET, Written::Wav, -16},
                                           LoudnessCase{&LOUD, Written::Wav, -14},
                                           LoudnessCase{&DYNAMIC, Written::Wav, -23}),
                         loudness_case_name);

// Each second of the music file has its own pitch: 300, 500, 700, 900 Hz.
TEST_F(ReplacementSound, StartsTheMusicLaterAndFadesItIn) {
  const QString video = video_with_sound(tmp.file("plain.mp4"), {}, 5);
  const QString coded =
      test::make_sound(tmp.file("coded.wav"), "0.3*sin(2*PI*(300+200*floor(t))*t)", 4);
  const QString started = replace(video, coded, {.start_sec = 2});
  // 2 s in, then from the beginning again.
  const double expected[] = {700, 900, 300, 500, 700};
  for (int second = 0; second < 5; ++second)
    EXPECT_NEAR(test::dominant_frequency(started, second + 0.2, 0.6), expected[second], 10)
        << "second " << second;

  const QString faded = replace(video, coded, {.fade_in_sec = 1});
  EXPECT_LT(test::rms_level(faded, 0, 0.05), 0.1 * test::rms_level(faded, 1.2, 0.5));
  EXPECT_NEAR(test::dominant_frequency(faded, 0.2, 0.6), 300, 10);
}

TEST_F(ReplacementSound, EachFilesFirstPlayStartsLater) {
  // Two files of two seconds: 300 then 500 Hz, and 700 then 900 Hz.
  const QString a = test::make_sound(tmp.file("a.wav"), "0.3*sin(2*PI*(300+200*floor(t))*t)", 2);
  const QString b = test::make_sound(tmp.file("b.wav"), "0.3*sin(2*PI*(700+200*floor(t))*t)", 2);
  const clip::ClipPtr bed = music_bed({MediaPath(a), MediaPath(b)}, 5, 1);
  EXPECT_NEAR(bed->duration(), 5, 0.01);
  const QString out = tmp.file("bed.wav");
  clip::EncodeOptions pcm;
  pcm.codec = "pcm_s16le";
  clip::encode(bed, out, pcm);
  const double expected[] = {500, 900, 300, 500, 700};
  for (int second = 0; second < 5; ++second)
    EXPECT_NEAR(test::dominant_frequency(out, second + 0.2, 0.6), expected[second], 10)
        << "second " << second;
  // A start past the files' end leaves nothing of their first play.
  EXPECT_NEAR(music_bed({MediaPath(a)}, 3, 5)->duration(), 3.1, 0.01);
}

// With every option off, the tool encodes the audio as the plain job does;
// with any on, it copies the audio it was given.
TEST_F(ReplacementSound, TheToolCopiesTheAudioOnlyWhenAnOptionIsOn) {
  const QString log = tmp.file("args.log");
  test::locate_recording_tool(tmp.file("tools/ffmpeg"), log, 0);
  const QString video = video_with_sound(tmp.file("v.mp4"), "0.1*sin(2*PI*440*t)", 1);
  const QString music = music_tone(1);
  auto tool_args = [&](const SoundOptions &sound) {
    QFile::remove(log);
    test::run_replace(MediaPath(video), MediaPath(music),
                      MediaPath(tmp.file(QString("o%1").arg(++runs))), options(sound));
    return test::read_lines(log);
  };
  const QStringList plain = tool_args({});
  const qsizetype at = plain.indexOf("-c:a");
  ASSERT_GE(at, 0);
  EXPECT_EQ(plain.value(at + 1), "aac");
  // The temporary files' names are drawn afresh for each job.
  auto temporary = [](const QString &arg) {
    return arg.contains("_tmp_audio_") || arg.contains("/.avbatch-");
  };
  for (const SoundOptions &sound :
       {SoundOptions{.fade_in_sec = 0.5}, SoundOptions{.keep_original = true}}) {
    const QStringList args = tool_args(sound);
    ASSERT_EQ(args.size(), plain.size());
    EXPECT_EQ(args[at + 1], "copy");
    for (qsizetype i = 0; i < args.size(); ++i) {
      if (i != at + 1 && !(temporary(args[i]) && temporary(plain[i]))) {
        EXPECT_EQ(args[i], plain[i]) << "argument " << i;
      }
    }
  }
}

} // namespace
} // namespace avbatch
