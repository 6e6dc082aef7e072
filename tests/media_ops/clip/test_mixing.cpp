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
// starting and is back about half a second after it stops.
TEST_F(Mixing, DuckingFollowsTheVoiceWithinItsAttackAndRelease) {
  // Under it all a hum some 30 dB below the voice, which is not to hold the
  // music down.
  const ClipPtr voice = open_audio(make_sound(
      dir.file("voice.wav"),
      QString("0.1*sin(2*PI*%1*t)*between(t,1,2)+0.003*sin(2*PI*50*t)").arg(own_hz), 3.5));
  const ClipPtr music = tone("music.wav", music_hz, 3.5);
  const auto heard = read_all(duck(music, voice, 8), rate, 1);
  const double full = level(heard, 0.2, 0.9, music_hz);
  EXPECT_NEAR(full - level(heard, 1.1, 1.25, music_hz), 8, 0.5) << "attack";
  EXPECT_NEAR(full - level(heard, 1.25, 1.95, music_hz), 8, 0.5) << "held";
  // Held through a pause between words ...
  EXPECT_NEAR(full - level(heard, 2.05, 2.25, music_hz), 8, 0.5) << "hold";
  // ... then back within about half a second.
  EXPECT_NEAR(full - level(heard, 2.75, 3.4, music_hz), 0, 0.1) << "release";
}

// Ducking as a listener hears it, under real speech: two sentences spoken
// with commas (espeak-ng), a second and a half apart, at a normal level and
// at about -40 LUFS, over a steady 500 Hz tone whose level is read in 10 ms
// windows (five whole periods each, so a window's level is the music's gain
// there). Inside a sentence the music stays down by the depth asked, through
// the commas; it comes back half a second after the last word.
struct DuckingReading {
  double depth = 0;       // mean gain inside the sentences, negated
  double ripple = 0;      // largest minus smallest gain inside a sentence
  double back_after = 0;  // last word to within 1 dB of full level, longest
  double first_back = 99; // the same, shortest
};

TEST_F(Mixing, DuckingHoldsThroughPausesInSpeechAndReturnsAfterHalfASecond) {
  const QString one = speak(dir.file("one.wav"),
                            "Well, as I was saying, the weather in the north, this week, is cold.");
  const QString two =
      speak(dir.file("two.wav"), "Still, by Sunday, it should be warmer, and drier, again.");
  const QString joined = dir.file("speech.wav");
  run_ffmpeg({"-i", one, "-i", two, "-filter_complex",
              "[0]aresample=44100,adelay=1000:all=1,apad=pad_dur=1.5[a];[1]aresample=44100,"
              "apad=pad_dur=1.5[b];[a][b]concat=n=2:v=0:a=1",
              "-ac", "1", joined});
  const ClipPtr speech = open_audio(joined);
  const auto spoken = read_all(speech, rate, 1);
  const std::size_t window = rate / 100;
  auto window_db = [&](const std::vector<float> &s, std::size_t w) {
    double sum = 0;
    for (std::size_t i = w * window; i < (w + 1) * window; ++i)
      sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / double(window) + 1e-20);
  };
  // The sentences: runs of windows within 30 dB of the loudest, gaps under
  // half a second bridged.
  const std::size_t windows = spoken.size() / window;
  double loudest = -200;
  for (std::size_t w = 0; w < windows; ++w)
    loudest = std::max(loudest, window_db(spoken, w));
  std::vector<std::pair<double, double>> sentences;
  for (std::size_t w = 0; w < windows; ++w) {
    if (window_db(spoken, w) < loudest - 30)
      continue;
    const double t = double(w) / 100;
    if (sentences.empty() || t - sentences.back().second > 0.5)
      sentences.push_back({t, t + 0.01});
    else
      sentences.back().second = t + 0.01;
  }
  ASSERT_EQ(sentences.size(), 2u);

  const ClipPtr music = tone("music500.wav", 500, double(spoken.size()) / rate);
  const double full_db = 20 * std::log10(0.2 / std::sqrt(2.0));
  auto reading = [&](const ClipPtr &voice, double depth) {
    const auto heard = read_all(duck(music, voice, depth), rate, 1);
    DuckingReading r;
    double sum = 0;
    int counted = 0;
    for (const auto &[first, last] : sentences) {
      double low = 0, high = -200;
      for (auto w = std::size_t((first + 0.15) * 100); w < std::size_t(last * 100); ++w) {
        const double g = window_db(heard, w) - full_db;
        low = std::min(low, g);
        high = std::max(high, g);
        sum += g;
        ++counted;
      }
      r.ripple = std::max(r.ripple, high - low);
      auto w = std::size_t(last * 100);
      while (w + 1 < windows && window_db(heard, w) - full_db < -1)
        ++w;
      const double back = double(w) / 100 - last;
      r.back_after = std::max(r.back_after, back);
      r.first_back = std::min(r.first_back, back);
    }
    r.depth = -sum / counted;
    return r;
  };
  for (const double depth : {4.0, 8.0, 14.0})
    for (const double voice_gain : {0.0, -19.0}) {
      const ClipPtr voice = gain(speech, voice_gain);
      const DuckingReading r = reading(voice, depth);
      const QString name = QString("depth%1_voice%2dB").arg(depth).arg(voice_gain);
      RecordProperty((name + "_depth").toStdString(),
                     QString::number(r.depth, 'f', 2).toStdString());
      RecordProperty((name + "_ripple").toStdString(),
                     QString::number(r.ripple, 'f', 2).toStdString());
      RecordProperty(
          (name + "_back").toStdString(),
          QString("%1-%2").arg(r.first_back, 0, 'f', 2).arg(r.back_after, 0, 'f', 2).toStdString());
      EXPECT_NEAR(r.depth, depth, 0.5) << name.toStdString();
      EXPECT_LE(r.ripple, 1.5) << name.toStdString();
      EXPECT_GE(r.first_back, 0.3) << name.toStdString();
      EXPECT_LE(r.back_after, 0.7) << name.toStdString();
    }
  // Nothing before the first word.
  const auto heard = read_all(duck(music, speech, 8), rate, 1);
  for (auto w = std::size_t(20); w < std::size_t((sentences[0].first - 0.1) * 100); ++w)
    EXPECT_NEAR(window_db(heard, w) - full_db, 0, 0.1) << w;
}

// A 5.1 track with a tone of its own on every speaker, folded to stereo:
// each side gets its front speaker as it is and the centre and its surround
// at -3 dB, nothing of the other side and nothing of the LFE; opened at its
// own six channels it is untouched.
TEST_F(Mixing, FoldingDownUsesTheBroadcastCoefficientsUnscaled) {
  const QString path = dir.file("surround.wav");
  run_ffmpeg({"-f", "lavfi", "-i",
              "aevalsrc=exprs='0.1*sin(2*PI*300*t)|0.1*sin(2*PI*400*t)|0.1*sin(2*PI*500*t)|"
              "0.1*sin(2*PI*60*t)|0.1*sin(2*PI*700*t)|0.1*sin(2*PI*800*t)':"
              "channel_layout=5.1:sample_rate=44100:duration=1",
              "-c:a", "pcm_f32le", path});
  const ClipPtr surround = open_audio(path);
  ASSERT_EQ(surround->channels(), 6);
  const auto folded = read_all(fold_down(surround), rate, 2);
  std::vector<float> left, right;
  for (std::size_t i = 0; i + 1 < folded.size(); i += 2) {
    left.push_back(folded[i]);
    right.push_back(folded[i + 1]);
  }
  const double own = 20 * std::log10(0.1 / std::sqrt(2.0));
  auto heard = [&](const std::vector<float> &side, double hz) {
    return tone_level_db(stretch(side, 0.1, 0.9), rate, hz) - own;
  };
  const struct {
    double hz, left_db, right_db;
  } speakers[] = {{300, 0, -99},  {400, -99, 0},     {500, -3.01, -3.01},
                  {60, -99, -99}, {700, -3.01, -99}, {800, -99, -3.01}};
  for (const auto &s : speakers) {
    for (const auto &[side, expected] : {std::pair{&left, s.left_db}, {&right, s.right_db}}) {
      if (expected < -90)
        EXPECT_LT(heard(*side, s.hz), -60) << s.hz;
      else
        EXPECT_NEAR(heard(*side, s.hz), expected, 0.1) << s.hz;
    }
  }
  EXPECT_EQ(read_all(fold_down(surround), rate, 6), read_all(surround, rate, 6));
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
