#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// Sources of 4 s whose loudness the real ffmpeg states first, so that each
// is known to be what its name says.
struct Source {
  const char *name;
  const char *expression;
  double lufs; // about, as ffmpeg measures it
};

const Source quiet{"quiet", "0.0193*sin(2*PI*1000*t)", -35};
// A sine driven far into clipping: a square wave whose true peaks lie
// between its samples.
const Source loud{"loud", "clip(20*sin(2*PI*997*t),-0.33,0.33)", -6};
// Soft and loud passages, with short clicks far above both: the gate must
// leave the soft passage out, and the limiter must catch the clicks.
const Source dynamic{"dynamic",
                     "(0.005+0.045*gte(mod(t,3),1.5))*sin(2*PI*440*t)"
                     "+0.5*lt(mod(t,0.75),0.001)*sin(2*PI*3000*t)",
                     -26.5};

class Loudness : public ::testing::Test {
protected:
  QString make(const Source &s) {
    const QString path = make_sound(dir.file(QString(s.name) + ".wav"), s.expression, 4);
    EXPECT_NEAR(ffmpeg_loudness(path).integrated_lufs, s.lufs, 1.5) << s.name;
    return path;
  }
  TempDir dir;
};

TEST_F(Loudness, MeasuresAsFfmpegDoes) {
  for (const Source *s : {&quiet, &loud, &dynamic}) {
    const QString path = make(*s);
    const LoudnessReading reference = ffmpeg_loudness(path);
    const clip::Loudness measured = measure_loudness(open_audio(path), 44100, 2);
    EXPECT_NEAR(measured.integrated_lufs, reference.integrated_lufs, 0.1) << s->name;
    // The filter states peaks to a thousandth of full scale, ffmpeg's
    // summary to a tenth of a decibel: either may be the coarser.
    const double linear_gap = std::abs(std::pow(10.0, measured.true_peak_dbtp / 20) -
                                       std::pow(10.0, reference.true_peak_dbtp / 20));
    EXPECT_TRUE(std::abs(measured.true_peak_dbtp - reference.true_peak_dbtp) <= 0.2 ||
                linear_gap <= 0.001)
        << s->name << ": " << measured.true_peak_dbtp << " against " << reference.true_peak_dbtp;
  }
}

TEST_F(Loudness, SilenceMeasuresAtTheGateWithNoPeak) {
  const QString path = make_sound(dir.file("silence.wav"), "0", 2);
  const clip::Loudness measured = measure_loudness(open_audio(path), 44100, 2);
  EXPECT_EQ(measured.integrated_lufs, -70);
  EXPECT_TRUE(std::isinf(measured.true_peak_dbtp) && measured.true_peak_dbtp < 0);
  // Silence stays silence.
  const auto samples = read_all(normalize_loudness(open_audio(path), -14), 44100, 2);
  EXPECT_EQ(peak(samples, 0, samples.size()), 0.0f);
}

// Every source reaches the target within half a loudness unit, with its
// true peak at or below -1 dBTP, in each format, as ffmpeg measures the file.
TEST_F(Loudness, NormalisedFilesReachTheTargetBelowTheTruePeakCeiling) {
  struct Format {
    const char *extension;
    const char *codec;
    const char *bitrate;
  } formats[] = {{"wav", "pcm_s16le", ""}, {"mp3", "", "192k"}, {"m4a", "aac", "192k"}};
  struct Case {
    const Source *source;
    double target;
  } cases[] = {{&quiet, -14}, {&loud, -14}, {&dynamic, -14}, {&loud, -23}, {&dynamic, -16}};
  for (const Case &c : cases) {
    const ClipPtr source = open_audio(make(*c.source));
    for (const Format &f : formats) {
      const QString out =
          dir.file(QString("%1_%2.%3").arg(c.source->name).arg(-c.target).arg(f.extension));
      EncodeOptions options;
      options.codec = f.codec;
      options.bitrate = f.bitrate;
      options.sample_rate = 44100;
      encode(normalize_loudness(source, c.target), out, options);
      const LoudnessReading result = ffmpeg_loudness(out);
      const QString what = out.section('/', -1);
      EXPECT_NEAR(result.integrated_lufs, c.target, 0.5) << what.toStdString();
      EXPECT_LE(result.true_peak_dbtp, true_peak_ceiling_dbtp) << what.toStdString();
      EXPECT_NEAR(probe_audio_duration(out), 4.0, 0.1) << what.toStdString();
    }
  }
}

TEST_F(Loudness, RefusesATargetThatIsNoNumber) {
  const ClipPtr source = open_audio(make_sound(dir.file("a.wav"), "0.1*sin(2*PI*440*t)", 1));
  EXPECT_THROW(normalize_loudness(source, std::nan("")), ClipError);
  EXPECT_THROW(normalize_loudness(nullptr, -14), ClipError);
}

} // namespace
