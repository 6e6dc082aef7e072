#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/filter_graph.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// Levels are read at the rate the fixtures are made at, in mono.
constexpr int rate = 44100;
// The two tones of every mix: the video's own sound and the music.
constexpr double own_hz = 1000;
constexpr double music_hz = 440;

std::vector<float> stretch(const std::vector<float> &mono, double from, double to) {
  const auto a = std::size_t(from * rate), b = std::min(mono.size(), std::size_t(to * rate));
  return {mono.begin() + std::ptrdiff_t(a), mono.begin() + std::ptrdiff_t(b)};
}

// 16-bit PCM at the fixtures' rate.
EncodeOptions pcm16() {
  EncodeOptions o;
  o.codec = "pcm_s16le";
  o.sample_rate = rate;
  return o;
}

double level(const std::vector<float> &mono, double from, double to, double hz) {
  return tone_level_db(stretch(mono, from, to), rate, hz);
}

class Mixing : public ::testing::Test {
protected:
  // A steady tone of amplitude 0.2 (-17 dBFS RMS).
  ClipPtr tone(const QString &name, double hz, double seconds = 3) {
    return open_audio(tone_file(name, hz, seconds));
  }
  QString tone_file(const QString &name, double hz, double seconds = 3) {
    return make_sound(dir.file(name), QString("0.2*sin(2*PI*%1*t)").arg(hz), seconds);
  }
  TempDir dir;
};

TEST_F(Mixing, GainChangesTheLevelByTheDecibelsAsked) {
  const ClipPtr source = tone("a.wav", music_hz);
  const auto plain = read_all(source, rate, 1);
  for (const double db : {-12.0, -3.5, 6.0}) {
    const auto changed = read_all(gain(source, db), rate, 1);
    ASSERT_EQ(changed.size(), plain.size()) << db;
    EXPECT_NEAR(level(changed, 1, 2, music_hz) - level(plain, 1, 2, music_hz), db, 0.05) << db;
  }
  EXPECT_EQ(gain(source, 0), source);
  EXPECT_THROW(gain(source, std::nan("")), ClipError);
}

// Both sounds are heard at the gain chosen for each, in the file written.
TEST_F(Mixing, EachSoundOfAMixKeepsItsOwnGain) {
  const QString own_file = tone_file("own.wav", own_hz);
  const QString music_file = tone_file("music.wav", music_hz);
  const ClipPtr own = open_audio(own_file);
  const ClipPtr music = open_audio(music_file);
  // Each file is heard through the same decoder as the mix.
  const auto own_alone = decode_audio(own_file, 0, -1);
  const auto music_alone = decode_audio(music_file, 0, -1);
  struct Case {
    double own_db, music_db;
  } cases[] = {{0, -12}, {-6, 0}, {-3, -3}};
  for (const Case &c : cases) {
    const QString out = dir.file(QString("mix%1_%2.wav").arg(c.own_db).arg(c.music_db));
    encode(mix({gain(own, c.own_db), gain(music, c.music_db)}), out, pcm16());
    const auto heard = decode_audio(out, 0, -1);
    EXPECT_NEAR(level(heard, 1, 2, own_hz) - level(own_alone, 1, 2, own_hz), c.own_db, 1.0)
        << c.own_db << " / " << c.music_db;
    EXPECT_NEAR(level(heard, 1, 2, music_hz) - level(music_alone, 1, 2, music_hz), c.music_db, 1.0)
        << c.own_db << " / " << c.music_db;
    EXPECT_EQ(full_scale_samples(read_bytes(out)), 0u);
  }
}

// Two sounds that together pass full scale are pulled down, not clipped
// and not wrapped round.
TEST_F(Mixing, ALoudMixIsLimitedBelowFullScale) {
  const ClipPtr own = tone("own.wav", own_hz);
  const ClipPtr music = tone("music.wav", music_hz);
  const ClipPtr loud = mix({gain(own, 12), gain(music, 12)}); // peaks of 1.6 summed
  const auto samples = read_all(loud, rate, 2);
  EXPECT_NEAR(double(frames(samples, 2)), 3.0 * rate, 1);
  EXPECT_LE(peak(samples, 0, samples.size()), std::pow(10.0, mix_ceiling_db / 20) + 0.01);
  const QString out = dir.file("loud.wav");
  encode(loud, out, pcm16());
  EXPECT_EQ(full_scale_samples(read_bytes(out)), 0u);
  // Still both tones, and both loud: nothing wrapped round to the other sign.
  const auto heard = decode_audio(out, 0, -1);
  EXPECT_GT(level(heard, 1, 2, own_hz), -12);
  EXPECT_GT(level(heard, 1, 2, music_hz), -12);
}

TEST_F(Mixing, AMixLastsAsLongAsItsLongestSound) {
  const ClipPtr shorter = tone("own.wav", own_hz, 1);
  const ClipPtr longer = tone("music.wav", music_hz, 2.5);
  const ClipPtr both = mix({shorter, longer});
  EXPECT_DOUBLE_EQ(both->duration(), 2.5);
  const auto samples = read_all(both, rate, 1);
  EXPECT_NEAR(double(samples.size()), 2.5 * rate, 1);
  EXPECT_LT(level(samples, 1.5, 2.5, own_hz), -60);
  EXPECT_NEAR(level(samples, 1.5, 2.5, music_hz), level(samples, 0, 1, music_hz), 0.1);
  EXPECT_THROW(mix({}), ClipError);
  EXPECT_THROW(mix({shorter, nullptr}), ClipError);
}

// The voice speaks in two-second bursts (from 2 s to 4 s and from 6 s to
// 8 s); the music plays throughout.
TEST_F(Mixing, DuckingLowersTheMusicByItsDepthWhileTheVoiceIsHeard) {
  const ClipPtr voice = open_audio(make_sound(
      dir.file("voice.wav"), QString("0.1*sin(2*PI*%1*t)*gte(mod(t,4),2)").arg(own_hz), 8));
  const ClipPtr music = tone("music.wav", music_hz, 8);
  const auto voice_alone = read_all(voice, rate, 1);
  for (const double depth : {4.0, 8.0, 14.0}) {
    const auto heard = read_all(mix({voice, duck(music, voice, depth)}), rate, 1);
    ASSERT_NEAR(double(heard.size()), 8.0 * rate, 1) << depth;
    // Half a second after each change, for a second.
    for (const double gap : {0.5, 4.5})
      for (const double burst : {2.5, 6.5}) {
        const double lowered =
            level(heard, gap, gap + 1, music_hz) - level(heard, burst, burst + 1, music_hz);
        EXPECT_NEAR(lowered, depth, 2.0)
            << "depth " << depth << ", gap " << gap << ", burst " << burst;
        // Kept with the test's result (--gtest_output=xml).
        RecordProperty(
            QString("lowered_%1_gap%2_burst%3").arg(depth).arg(gap).arg(burst).toStdString(),
            QString::number(lowered, 'f', 2).toStdString());
        EXPECT_NEAR(level(heard, burst, burst + 1, own_hz),
                    level(voice_alone, burst, burst + 1, own_hz), 1.0)
            << depth;
      }
  }
  EXPECT_EQ(duck(music, voice, 0), music);
}

// The voice speaks from 1 s to 2 s: the music dips within about 0.1 s of it
// starting and is back within about 0.5 s of it stopping.
TEST_F(Mixing, DuckingFollowsTheVoiceWithinItsAttackAndRelease) {
  const ClipPtr voice = open_audio(make_sound(
      dir.file("voice.wav"), QString("0.1*sin(2*PI*%1*t)*between(t,1,2)").arg(own_hz), 3.5));
  const ClipPtr music = tone("music.wav", music_hz, 3.5);
  const auto heard = read_all(duck(music, voice, 8), rate, 1);
  const double full = level(heard, 0.2, 0.9, music_hz);
  EXPECT_NEAR(full - level(heard, 1.1, 1.25, music_hz), 8, 1.0) << "attack";
  EXPECT_NEAR(full - level(heard, 1.25, 1.95, music_hz), 8, 1.0) << "held";
  // Not back at once, which would pump between words ...
  EXPECT_GT(full - level(heard, 2.05, 2.15, music_hz), 3) << "release";
  // ... but back within half a second.
  EXPECT_NEAR(full - level(heard, 2.5, 2.9, music_hz), 0, 0.5) << "release";
}

TEST_F(Mixing, FadeInRisesFromSilenceOverItsLength) {
  const ClipPtr source = tone("a.wav", music_hz);
  const auto faded = read_all(fade_in(source, 1.0), rate, 1);
  const auto plain = read_all(source, rate, 1);
  ASSERT_EQ(faded.size(), plain.size());
  const double steady = level(plain, 1.5, 2.5, music_hz);
  // The first 50 ms are far quieter than the steady level ...
  EXPECT_LT(peak(faded, 0, rate / 20), 0.05 * peak(plain, 0, rate / 20));
  // ... halfway the level is about half ...
  EXPECT_NEAR(level(faded, 0.45, 0.55, music_hz) - steady, -6.0, 1.0);
  // ... and after the fade the sound is as it was.
  EXPECT_NEAR(level(faded, 1.5, 2.5, music_hz), steady, 0.05);
  EXPECT_EQ(fade_in(source, 0), source);
}

// Each second of the file has its own pitch: 300, 500, 700 and 900 Hz.
TEST_F(Mixing, StartAtBeginsOnTheChosenSecond) {
  const ClipPtr coded =
      open_audio(make_sound(dir.file("coded.wav"), "0.3*sin(2*PI*(300+200*floor(t))*t)", 4, 1));
  const ClipPtr late = start_at(coded, 2);
  EXPECT_DOUBLE_EQ(late->duration(), 2.0);
  const auto samples = read_all(late, rate, 1);
  EXPECT_NEAR(double(samples.size()), 2.0 * rate, 1);
  EXPECT_NEAR(pitch_hz(stretch(samples, 0.1, 0.9), rate), 700, 5);
  EXPECT_NEAR(pitch_hz(stretch(samples, 1.1, 1.9), rate), 900, 5);

  EXPECT_TRUE(read_all(start_at(coded, 5), rate, 1).empty());
  EXPECT_DOUBLE_EQ(start_at(coded, 5)->duration(), 0.0);
  EXPECT_EQ(start_at(coded, 0), coded);
  EXPECT_THROW(start_at(coded, -1), ClipError);
}

// A graph that cannot be built fails with a message naming the sound's file,
// before that file is opened.
TEST_F(Mixing, AGraphThatCannotBeBuiltNamesTheFile) {
  const ClipPtr source = tone("named.wav", music_hz);
  const ClipPtr broken = detail::filtered({source}, "[in0]nosuchfilter[out]", 3);
  try {
    read_all(broken, rate, 1);
    FAIL() << "no failure";
  } catch (const ClipError &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("named.wav")) << e.what();
  }
}

} // namespace
