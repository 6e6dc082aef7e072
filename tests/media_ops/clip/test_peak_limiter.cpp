// The true-peak limiter on every channel count the program writes: one gain
// for all channels, set by the highest peak of any of them (between the
// samples too), with silent channels left silent and nothing moved in time.

#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"
#include "media_ops/clip/peak_limiter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

constexpr int rate = 48000;
constexpr double ceiling_dbtp = -1.0;
constexpr double raise_db = 9; // what lifts each source's bursts well over the ceiling

// Speech-like bursts: a voiced tone with its harmonics, in syllables of
// about 0.15 s, every other third of a second, after a quiet half second
// that no peak reaches.
const char *const speech = "(0.1+0.9*gte(t,0.5))*gt(sin(2*PI*3*t),0)*sin(PI*mod(6*t,1))*"
                           "(0.35*sin(2*PI*180*t)+0.2*sin(2*PI*360*t)+0.1*sin(2*PI*1260*t))";

struct Layout {
  const char *name;
  const char *ffmpeg_layout;
  std::vector<const char *> channels; // one expression per channel; "0" is silent
};

const Layout layouts[] = {
    {"mono", "mono", {speech}},
    {"stereo, one side silent", "stereo", {speech, "0"}},
    // Samples that miss the crests of a tone at a quarter of the rate, so
    // that its peaks lie between them: 0.707 of its amplitude on the
    // samples, and a limiter of samples would let it pass.
    {"stereo, peaks between the samples",
     "stereo",
     {"(0.1+0.5*gte(t,0.5))*sin(2*PI*12000*t+PI/4)", "0"}},
    {"5.1, speech in the centre and a tone on the left",
     "5.1",
     {"0.1*sin(2*PI*330*t)", "0", speech, "0", "0", "0"}},
    {"7.1, speech in the centre, a tone in the LFE and the right side",
     "7.1",
     {"0", "0", speech, "0.3*sin(2*PI*50*t)", "0", "0", "0", "0.15*sin(2*PI*500*t)"}},
};

QString make_layout(const QString &path, const Layout &l) {
  run_ffmpeg({"-f", "lavfi", "-i",
              QString("aevalsrc=exprs='%1':channel_layout=%2:sample_rate=%3:duration=3")
                  .arg(QStringList(l.channels.begin(), l.channels.end()).join('|'), l.ffmpeg_layout)
                  .arg(rate),
              "-c:a", "pcm_f32le", path});
  return path;
}

TEST(PeakLimiter, HoldsTheTruePeakOfAllChannelsWithOneGain) {
  TempDir dir;
  const float ceiling = float(std::pow(10.0, ceiling_dbtp / 20));
  for (const Layout &l : layouts) {
    const int n = int(l.channels.size());
    const ClipPtr raised = gain(open_audio(make_layout(dir.file("in.wav"), l)), raise_db);
    const ClipPtr limited = limit_true_peak(raised, ceiling_dbtp);
    const std::vector<float> before = read_all(raised, rate, n);
    const std::vector<float> after = read_all(limited, rate, n);
    ASSERT_EQ(after.size(), before.size()) << l.name;
    ASSERT_GT(peak(before, 0, before.size()), 1.0f) << l.name << ": nothing to limit";

    EXPECT_LE(peak(after, 0, after.size()), ceiling) << l.name;
    for (int c = 0; c < n; ++c) {
      float highest = 0;
      for (std::size_t i = std::size_t(c); i < after.size(); i += std::size_t(n))
        highest = std::max(highest, std::abs(after[i]));
      if (std::string_view(l.channels[std::size_t(c)]) == "0") {
        EXPECT_EQ(highest, 0.0f) << l.name << ", channel " << c;
      } else {
        EXPECT_GT(highest, 0.05f) << l.name << ", channel " << c;
      }
    }
    // One gain for the frame: every channel keeps its share of it.
    std::size_t linked_frames = 0;
    for (std::size_t f = 0; f < frames(after, n); ++f) {
      const float *in = &before[f * std::size_t(n)];
      const float *out = &after[f * std::size_t(n)];
      int loudest = 0;
      for (int c = 1; c < n; ++c)
        if (std::abs(in[c]) > std::abs(in[loudest]))
          loudest = c;
      if (std::abs(in[loudest]) < 0.05f)
        continue;
      const float frame_gain = out[loudest] / in[loudest];
      for (int c = 0; c < n; ++c)
        ASSERT_NEAR(out[c], in[c] * frame_gain, 1e-5) << l.name << ", frame " << f;
      ++linked_frames;
    }
    // (The surround layouts have more than one channel to link.)
    if (n > 2) {
      EXPECT_GT(linked_frames, 1000u) << l.name;
    }
    // Where no peak comes near, the sound passes as it is, in time.
    const std::size_t untouched = std::size_t(0.45 * rate) * std::size_t(n);
    for (std::size_t i = 0; i < untouched; ++i)
      ASSERT_EQ(after[i], before[i]) << l.name << ", sample " << i;

    // A player's reconstruction stays under the ceiling too, as ffmpeg
    // measures the file.
    EncodeOptions f32;
    f32.codec = "pcm_f32le";
    const QString out = dir.file("out.wav");
    encode(limited, out, f32);
    EXPECT_LE(ffmpeg_loudness(out).true_peak_dbtp, ceiling_dbtp) << l.name;
  }
}

// The gain comes down before a sudden peak, not at it: the loud tone that
// starts at once after a quiet one is held from its first sample on, and
// the quiet one comes back after it.
TEST(PeakLimiter, LooksAheadOfASuddenPeakAndComesBackAfterIt) {
  TempDir dir;
  const ClipPtr source = open_audio(
      make_sound(dir.file("step.wav"), "0.1*sin(2*PI*440*t)*(1+15*gte(t,1)*lt(t,1.5))", 3, 1));
  const std::vector<float> out = read_all(limit_true_peak(source, ceiling_dbtp), 44100, 1);
  const float ceiling = float(std::pow(10.0, ceiling_dbtp / 20));
  EXPECT_LE(peak(out, 44100, 44100 + 441), ceiling);
  EXPECT_NEAR(peak(out, 44100 + 441, 66150), ceiling, 0.02);
  EXPECT_NEAR(peak(out, 2 * 44100, 3 * 44100), 0.1, 0.002);
}

TEST(PeakLimiter, RefusesACeilingThatIsNoNumber) {
  TempDir dir;
  const ClipPtr source = open_audio(make_sound(dir.file("a.wav"), "0.1*sin(2*PI*440*t)", 1));
  EXPECT_THROW(limit_true_peak(source, std::nan("")), ClipError);
  EXPECT_THROW(limit_true_peak(nullptr, -1), ClipError);
}

} // namespace
