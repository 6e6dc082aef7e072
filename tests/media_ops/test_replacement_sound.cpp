// The sound options in the replacement and extraction jobs, planned as the
// program plans them: the video's own sound under the music, ducking,
// loudness, fade-in and start point, measured in the files written.

#include "media_ops/clip/encode.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/sound_bed.h"
#include "media_ops/sound_options.h"
#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace avbatch {
namespace {

using test::TempDir;

// The video's own sound is a 1000 Hz tone, the music a 440 Hz one, so that
// each can be heard apart in the mix.
constexpr double OWN_HZ = 1000;
constexpr double MUSIC_HZ = 440;

// A small video (MPEG-4 Part 2, copied as it is) whose sound is made by
// the lavfi audio source given (ffmpeg's filter syntax, cut to `seconds`);
// no sound when it is empty. `audio_codec` is the sound's codec.
QString video_with_source(const QString &path, const QString &audio_source, double seconds,
                          const QString &audio_codec = "aac") {
  QStringList args{"-f", "lavfi", "-i",
                   QString("testsrc=size=160x120:rate=10:duration=%1").arg(seconds)};
  if (!audio_source.isEmpty())
    args << "-f"
         << "lavfi"
         << "-i" << audio_source << "-c:a" << audio_codec << "-t" << QString::number(seconds);
  if (audio_codec == "aac")
    args << "-b:a"
         << "192k";
  args << "-c:v"
       << "mpeg4" << path;
  test::run_ffmpeg(args);
  return path;
}

// The same with the sound, the same on both channels, given as an aevalsrc
// expression.
QString video_with_sound(const QString &path, const QString &expression, double seconds) {
  return video_with_source(path,
                           expression.isEmpty()
                               ? QString()
                               : QString("aevalsrc=exprs='%1|%1':sample_rate=44100:duration=%2")
                                     .arg(expression)
                                     .arg(seconds),
                           seconds);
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

// The own sound's bursts at a normal level and very quiet (about -40 LUFS),
// brought to -14 LUFS: the quiet recording ducks the music as deeply as the
// normal one, judged against its own level, not against a fixed one.
TEST_F(ReplacementSound, AQuietRecordingDucksTheMusicAsANormalOneDoes) {
  const QString music = music_tone(8);
  for (const double amplitude : {0.1, 0.01}) {
    const QString video = video_with_sound(
        tmp.file(QString("bursts%1.mp4").arg(amplitude)),
        QString("%1*sin(2*PI*%2*t)*gte(mod(t,4),2)").arg(amplitude).arg(OWN_HZ), 8);
    const QString out =
        replace(video, music,
                {.keep_original = true,
                 .ducking = Ducking::Medium,
                 .loudness_lufs = amplitude < 0.05 ? -14 : std::optional<double>()});
    const double lowered = level(out, 4.7, 1, MUSIC_HZ) - level(out, 6.5, 1, MUSIC_HZ);
    RecordProperty(QString("lowered_at_%1").arg(amplitude).toStdString(),
                   QString::number(lowered, 'f', 2).toStdString());
    EXPECT_NEAR(lowered, 8, 0.5) << amplitude;
  }
}

// Speech in the centre of a 5.1 track and the same speech on both sides of
// a stereo one, each kept under the music: folded to stereo by the broadcast
// coefficients, the centre comes out 3 dB below the stereo voice, not some
// 10 dB below, where the music would cover it.
TEST_F(ReplacementSound, CentreSpeechOfASurroundVideoStaysForwardInTheMix) {
  const QString tone = QString("0.1*sin(2*PI*%1*t)").arg(OWN_HZ);
  const QString surround = video_with_source(
      tmp.file("surround.mp4"),
      QString("aevalsrc=exprs='0|0|%1|0|0|0':channel_layout=5.1:sample_rate=48000").arg(tone), 4);
  const QString stereo = video_with_source(
      tmp.file("stereo.mp4"), QString("aevalsrc=exprs='%1|%1':sample_rate=48000").arg(tone), 4);
  const QString music = music_tone();
  const QString from_surround = replace(surround, music, {.keep_original = true});
  const QString from_stereo = replace(stereo, music, {.keep_original = true});
  const double centre = level(from_surround, 1, 2, OWN_HZ) - level(from_stereo, 1, 2, OWN_HZ);
  RecordProperty("centre_below_stereo_db", QString::number(centre, 'f', 2).toStdString());
  EXPECT_NEAR(centre, -3, 0.5);
  EXPECT_NEAR(level(from_surround, 1, 2, MUSIC_HZ), level(from_stereo, 1, 2, MUSIC_HZ), 0.2);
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
// Each is an aevalsrc expression on both channels, or any lavfi source.
struct LoudSource {
  const char *name;
  const char *expression;
  const char *lavfi = nullptr;
  // The video keeps it as it is (FLAC), where AAC would add a start and an
  // end of its own.
  bool lossless = false;

  QString description() const {
    if (lavfi)
      return QString::fromLatin1(lavfi);
    return QString("aevalsrc=exprs='%1|%1':sample_rate=44100").arg(expression);
  }
};
const LoudSource QUIET{"quiet", "0.0193*sin(2*PI*1000*t)"}; // about -35 LUFS
// A sine driven far into clipping: a square wave whose true peaks lie
// between its samples; about -6 LUFS.
const LoudSource LOUD{"loud", "clip(20*sin(2*PI*997*t),-0.33,0.33)"};
// Soft and loud passages with short clicks far above both.
const LoudSource DYNAMIC{"dynamic", "(0.005+0.045*gte(mod(t,3),1.5))*sin(2*PI*440*t)"
                                    "+0.5*lt(mod(t,0.75),0.001)*sin(2*PI*3000*t)"};
// Pink noise clipped at full scale, about -5 LUFS: dense, with every peak
// at the top. AAC adds most to such peaks: -9 LUFS is within the ceiling,
// -6 is not.
const LoudSource PINK{"pink", nullptr,
                      "anoisesrc=color=pink:amplitude=1:seed=29:sample_rate=44100,volume=6dB,"
                      "asoftclip=type=hard,pan=stereo|c0=c0|c1=c0"};
// Clicks alone: a limiter that holds their peaks takes all that could make
// them louder, so no target well above their own is within the ceiling.
const LoudSource CLICKS{"clicks", "0.5*lt(mod(t,0.75),0.002)*sin(2*PI*3000*t)"};
// Nothing to hear: an offset, and silence.
const LoudSource DC{"dc", "0.9", nullptr, true};
const LoudSource SILENCE{"silence", "0"};

// The file the user gets: the replacement's MP4, or the extraction's MP3 or
// WAV.
enum class Written { Mp4, Mp3, Wav };

struct LoudnessCase {
  const LoudSource *source;
  Written written;
  double target;
  bool reachable = true; // within the ceiling
};

class LoudnessOfWrittenFiles : public ReplacementSound,
                               public ::testing::WithParamInterface<LoudnessCase> {};

// The largest sample of each channel of a file's first audio track, as our
// decoder reads it (the one ffmpeg uses).
std::vector<float> largest_samples(const QString &path) {
  const clip::ClipPtr sound = clip::open_audio(path);
  const auto channels = std::size_t(sound->channels());
  const std::unique_ptr<clip::SampleStream> stream =
      sound->open(sound->sample_rate(), int(channels));
  std::vector<float> block(4096 * channels);
  std::vector<float> largest(channels, 0.0f);
  while (const std::size_t n = stream->read(block.data(), 4096))
    for (std::size_t i = 0; i < n * channels; ++i)
      largest[i % channels] = std::max(largest[i % channels], std::abs(block[i]));
  return largest;
}

float largest_sample(const QString &path) {
  const std::vector<float> each = largest_samples(path);
  return *std::max_element(each.begin(), each.end());
}

// -1 dBFS: no sample of a file the program limits goes above it.
const float CEILING = float(std::pow(10.0, -1.0 / 20));

// Every output that can reach its target does so within half a loudness
// unit, and every output has its true peak at or below -1 dBTP and no
// sample above it, as the real ffmpeg measures and decodes the file; the
// job's result states what it measured. One that cannot (louder than the
// material allows under the ceiling, or nothing but silence or an offset)
// is done with a warning that gives the level reached, and target_met
// false. The readings are kept as the test's properties
// (--gtest_output=xml).
TEST_P(LoudnessOfWrittenFiles, ReachTheTargetBelowTheTruePeakCeiling) {
  const LoudnessCase c = GetParam();
  const QString sound_of_video = c.written == Written::Mp4 ? QString() : c.source->description();
  const QString video = c.source->lossless
                            ? video_with_source(tmp.file("video.mkv"), sound_of_video, 4, "flac")
                            : video_with_source(tmp.file("video.mp4"), sound_of_video, 4);
  JobResult result;
  if (c.written == Written::Mp4) {
    const QString music = tmp.file("music.wav");
    test::run_ffmpeg({"-f", "lavfi", "-i", c.source->description(), "-t", "4", music});
    ReplaceOptions o = options({.loudness_lufs = c.target});
    o.measure_loudness = true;
    result = replace_job(video, music, o);
  } else {
    ExtractOptions o;
    o.format = c.written == Written::Mp3 ? AudioFormat::Mp3 : AudioFormat::Wav;
    o.loudness_lufs = c.target;
    o.measure_loudness = true;
    result = test::run_extract(MediaPath(video), MediaPath(tmp.file("out")), o);
    EXPECT_TRUE(result.log_text.startsWith(QStringLiteral("提取完成：video.") +
                                           audio_format_name(o.format)))
        << result.log_text.toStdString();
  }
  ASSERT_TRUE(result.written.has_value()) << result.log_text.toStdString();
  const test::LoudnessReading reading = test::ffmpeg_loudness(result.written->qt_text());
  const float largest = largest_sample(result.written->qt_text());
  RecordProperty("integrated_lufs", QString::number(reading.integrated_lufs).toStdString());
  RecordProperty("true_peak_dbtp", QString::number(reading.true_peak_dbtp).toStdString());
  RecordProperty("largest_sample", QString::number(largest).toStdString());
  EXPECT_LE(reading.true_peak_dbtp, -1.0);
  EXPECT_LE(largest, CEILING);
  ASSERT_TRUE(result.loudness.has_value());
  EXPECT_NEAR(result.loudness->integrated_lufs, reading.integrated_lufs, 0.15);
  // Met is what the file measures, and only then is there no warning.
  EXPECT_EQ(result.loudness->target_met,
            std::abs(result.loudness->integrated_lufs - c.target) <= 0.5 &&
                result.loudness->true_peak_dbtp <= -1.0);
  EXPECT_EQ(result.loudness->target_met, c.reachable);
  if (c.reachable) {
    EXPECT_NEAR(reading.integrated_lufs, c.target, 0.5);
    EXPECT_FALSE(result.log_text.contains(QStringLiteral("警告"))) << result.log_text.toStdString();
  } else {
    EXPECT_TRUE(result.log_text.contains(QStringLiteral("（警告：")))
        << result.log_text.toStdString();
    const bool nothing_heard = !(result.loudness->integrated_lufs > -70);
    const QString reached =
        nothing_heard ? QStringLiteral("静音")
                      : QString::number(result.loudness->integrated_lufs, 'f', 1) + " LUFS";
    EXPECT_TRUE(result.log_text.contains(reached)) << result.log_text.toStdString();
  }
  // An offset is taken out, not carried along.
  if (c.source == &DC) {
    EXPECT_LT(largest, 0.01);
  }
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

// Material at the top of the range: dense noise and a square wave brought
// louder still, a dynamic sound whose clicks the limiter holds in each
// lossy format, and targets that no gain can reach under the ceiling.
INSTANTIATE_TEST_SUITE_P(AtTheCeiling, LoudnessOfWrittenFiles,
                         ::testing::Values(LoudnessCase{&PINK, Written::Mp4, -9},
                                           LoudnessCase{&PINK, Written::Mp3, -9},
                                           LoudnessCase{&PINK, Written::Wav, -9},
                                           LoudnessCase{&PINK, Written::Mp4, -6, false},
                                           LoudnessCase{&LOUD, Written::Mp4, -6},
                                           LoudnessCase{&LOUD, Written::Mp3, -6},
                                           LoudnessCase{&DYNAMIC, Written::Mp4, -14},
                                           LoudnessCase{&CLICKS, Written::Mp4, -14, false},
                                           LoudnessCase{&CLICKS, Written::Wav, -14, false},
                                           LoudnessCase{&DC, Written::Mp4, -14, false},
                                           LoudnessCase{&DC, Written::Wav, -14, false},
                                           LoudnessCase{&SILENCE, Written::Wav, -14, false}),
                         loudness_case_name);

// Quiet real speech (espeak-ng, about -39 LUFS) as the video's own sound
// over a drum loop of sharp noise bursts and a decaying bass: the mixes
// the program makes of them, once brought to a loudness, once with both at
// +24 dB. The limited sound's sharpest transients are where an encoder adds
// most to the peaks; the file written keeps no sample and no peak between
// samples over -1 dB all the same, and says nothing is amiss.
TEST_F(ReplacementSound, SpeechOverADrumLoopStaysUnderTheCeilingInTheFileWritten) {
  const QString speech = test::speak(tmp.file("speech.wav"),
                                     "Hello there. This is a quiet recording of someone talking, "
                                     "with natural pauses, between the sentences.");
  const QString video = tmp.file("talk.mp4");
  test::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=6", "-i", speech,
                    "-af", "volume=-18dB,aresample=44100", "-ac", "2", "-c:a", "aac", "-b:a",
                    "192k", "-c:v", "mpeg4", "-t", "6", video});
  const QString drums = tmp.file("drums.wav");
  test::run_ffmpeg({"-f", "lavfi", "-i",
                    "aevalsrc=exprs='0.5*(random(0)*2-1)*exp(-30*mod(t,0.5))+"
                    "0.45*sin(2*PI*60*t)*exp(-12*mod(t+0.25,1))':sample_rate=44100:duration=2",
                    "-ac", "2", drums});
  const struct {
    const char *why;
    SoundOptions sound;
  } cases[] = {
      {"ducked and brought to -14 LUFS",
       {.keep_original = true, .ducking = Ducking::Medium, .loudness_lufs = -14}},
      {"both at +24 dB", {.keep_original = true, .original_gain_db = 24, .music_gain_db = 24}},
  };
  for (const auto &c : cases) {
    const JobResult result = replace_job(video, drums, options(c.sound));
    ASSERT_TRUE(result.written.has_value()) << c.why;
    const QString out = result.written->qt_text();
    const test::LoudnessReading reading = test::ffmpeg_loudness(out);
    const float largest = largest_sample(out);
    RecordProperty(std::string(c.why) + ": integrated_lufs",
                   QString::number(reading.integrated_lufs).toStdString());
    RecordProperty(std::string(c.why) + ": true_peak_dbtp",
                   QString::number(reading.true_peak_dbtp).toStdString());
    RecordProperty(std::string(c.why) + ": largest_sample", QString::number(largest).toStdString());
    EXPECT_LE(reading.true_peak_dbtp, -1.0) << c.why;
    EXPECT_LE(largest, CEILING) << c.why;
    if (c.sound.loudness_lufs) {
      EXPECT_NEAR(reading.integrated_lufs, *c.sound.loudness_lufs, 0.5) << c.why;
    }
    EXPECT_FALSE(result.log_text.contains(QStringLiteral("警告"))) << result.log_text.toStdString();
  }
}

// Real speech in the centre of a surround track, the other speakers silent
// or nearly so, extracted to WAV at a loudness that needs the limiter: every
// channel is kept, the silent ones stay silent (not a single sample off
// zero), and none has a sample or a true peak over the ceiling.
TEST_F(ReplacementSound, SurroundExtractionIsLimitedOnAllChannelsAlike) {
  const QString speech = test::speak(tmp.file("speech.wav"),
                                     "Good evening. The news tonight, read slowly, with pauses.");
  const struct {
    const char *layout;
    // pan's channel definitions from the mono speech (c0) and a quiet hum
    // (c1); a channel not named is silent.
    const char *channels;
    int count;
    double target;
  } cases[] = {
      {"5.1", "FC=c0", 6, -14},
      {"5.1", "FC=c0", 6, -16},
      {"7.1", "FL=0.1*c1|FR=0.1*c1|FC=c0|LFE=0.3*c1", 8, -14},
  };
  for (const auto &c : cases) {
    const QString name = QString("%1_%2").arg(c.layout).arg(-c.target);
    const QString video = tmp.file(name + ".mkv");
    test::run_ffmpeg({"-f",
                      "lavfi",
                      "-i",
                      "testsrc=size=160x120:rate=10:duration=4",
                      "-i",
                      speech,
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=55:sample_rate=48000:duration=4",
                      "-filter_complex",
                      QString("[1:a]aresample=48000,aformat=channel_layouts=mono[s];"
                              "[2:a]aformat=channel_layouts=mono[h];"
                              "[s][h]amerge=inputs=2,pan=%1|%2[a]")
                          .arg(c.layout, c.channels),
                      "-map",
                      "0:v",
                      "-map",
                      "[a]",
                      "-c:v",
                      "mpeg4",
                      "-c:a",
                      "flac",
                      "-t",
                      "4",
                      video});
    ExtractOptions o;
    o.format = AudioFormat::Wav;
    o.loudness_lufs = c.target;
    o.measure_loudness = true;
    const JobResult result = test::run_extract(MediaPath(video), MediaPath(tmp.file(name)), o);
    ASSERT_TRUE(result.written.has_value()) << result.log_text.toStdString();
    EXPECT_EQ(result.log_text, QStringLiteral("提取完成：") + result.written->name());
    const QString out = result.written->qt_text();
    const QList<QJsonObject> streams = test::probe_streams(out, "audio");
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0]["channels"].toInt(), c.count) << c.layout;

    const test::LoudnessReading reading = test::ffmpeg_loudness(out);
    RecordProperty(name.toStdString() + ": integrated_lufs",
                   QString::number(reading.integrated_lufs).toStdString());
    RecordProperty(name.toStdString() + ": true_peak_dbtp",
                   QString::number(reading.true_peak_dbtp).toStdString());
    EXPECT_NEAR(reading.integrated_lufs, c.target, 0.5) << name.toStdString();
    EXPECT_LE(reading.true_peak_dbtp, -1.0) << name.toStdString();
    const std::vector<float> largest = largest_samples(out);
    ASSERT_EQ(int(largest.size()), c.count);
    const QStringList heard = QString(c.channels).split('|');
    // The channels in the order of the layout, as ffmpeg names them.
    const QStringList order = c.count == 6
                                  ? QStringList{"FL", "FR", "FC", "LFE", "BL", "BR"}
                                  : QStringList{"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"};
    for (int ch = 0; ch < c.count; ++ch) {
      const bool silent = !std::any_of(heard.begin(), heard.end(), [&](const QString &d) {
        return d.startsWith(order[ch] + "=");
      });
      RecordProperty(name.toStdString() + ": largest_" + order[ch].toStdString(),
                     QString::number(largest[std::size_t(ch)]).toStdString());
      if (silent) {
        EXPECT_EQ(largest[std::size_t(ch)], 0.0f)
            << name.toStdString() << " " << order[ch].toStdString();
      } else {
        EXPECT_GT(largest[std::size_t(ch)], 0.01f)
            << name.toStdString() << " " << order[ch].toStdString();
        EXPECT_LE(largest[std::size_t(ch)], CEILING)
            << name.toStdString() << " " << order[ch].toStdString();
      }
    }
  }
}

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
