#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// All edits are checked at a low rate on mono WAV tones, whose lengths are
// exact in samples.
constexpr int rate = 8000;

// States a second of sound, as a damaged file's header may, but holds none.
class Hollow final : public AudioClip {
  struct Nothing final : SampleStream {
    std::size_t read(float *, std::size_t) override { return 0; }
  };

public:
  double duration() const override { return 1.0; }
  int channels() const override { return 1; }
  int sample_rate() const override { return rate; }
  QString name() const override { return "hollow.mp3"; }
  std::unique_ptr<SampleStream> open(int, int) const override {
    return std::make_unique<Nothing>();
  }
};

// Plays another clip but states a length of its own.
class Overstated final : public AudioClip {
public:
  Overstated(ClipPtr source, double stated) : source_(std::move(source)), stated_(stated) {}
  double duration() const override { return stated_; }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int r, int c) const override { return source_->open(r, c); }

private:
  ClipPtr source_;
  double stated_;
};

class Edits : public ::testing::Test {
protected:
  QString tone(const QString &name, double seconds, int frequency = 440) {
    return make_tone(dir.file(name), seconds, rate, 1, frequency);
  }
  TempDir dir;
};

TEST_F(Edits, FileClipStatesItsLengthAndReadsAtTheAskedFormat) {
  const ClipPtr clip = open_audio(tone("a.wav", 1.0));
  EXPECT_DOUBLE_EQ(clip->duration(), 1.0);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->sample_rate(), rate);

  const auto mono = read_all(clip, rate, 1);
  EXPECT_EQ(mono.size(), 8000u);

  const auto stereo = read_all(clip, 2 * rate, 2);
  EXPECT_NEAR(double(frames(stereo, 2)), 16000, 2);
  for (std::size_t i = 0; i < stereo.size(); i += 2)
    ASSERT_EQ(stereo[i], stereo[i + 1]) << "frame " << i / 2;
  EXPECT_GT(peak(stereo, 0, stereo.size()), 0.05f);
}

TEST_F(Edits, LoopRepeatsToTheExactLength) {
  const ClipPtr source = open_audio(tone("a.wav", 1.0));
  const auto once = read_all(source, rate, 1);
  const ClipPtr looped = loop(source, 2.5);
  EXPECT_DOUBLE_EQ(looped->duration(), 2.5);

  const auto samples = read_all(looped, rate, 1);
  ASSERT_EQ(samples.size(), 20000u);
  for (std::size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(samples[i], once[i % once.size()]) << "sample " << i;
}

TEST_F(Edits, LoopWrapsAtTheRealEndOfAClipThatStatesMore) {
  // The clip states three times what it holds, as a damaged file may.
  const ClipPtr real = open_audio(tone("short.wav", 0.3));
  const ClipPtr source = std::make_shared<Overstated>(real, 0.9);
  const auto once = read_all(real, rate, 1);
  ASSERT_EQ(once.size(), 2400u);

  const auto samples = read_all(loop(source, 2.5), rate, 1);
  ASSERT_EQ(samples.size(), 20000u);
  for (std::size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(samples[i], once[i % once.size()]) << "sample " << i;
}

TEST_F(Edits, ZeroLengthClipCannotBeLooped) {
  // A WAV whose header states no samples: refused at once.
  const QByteArray wav = read_bytes(tone("a.wav", 1.0));
  write_file(dir.file("empty.wav"), wav.left(wav_data_offset(wav)));
  const ClipPtr stated_empty = open_audio(dir.file("empty.wav"));
  EXPECT_EQ(stated_empty->duration(), 0.0);
  EXPECT_THROW(loop(stated_empty, 3.0), ClipError);

  // A clip that states a length but gives no sound: found out while
  // reading, never an endless loop.
  const ClipPtr looped = loop(std::make_shared<Hollow>(), 3.0);
  try {
    read_all(looped, rate, 1);
    FAIL() << "looping a clip without samples must fail";
  } catch (const ClipError &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("hollow.mp3")) << e.what();
  }
}

TEST_F(Edits, JoinPlaysClipsOneAfterAnother) {
  const ClipPtr a = open_audio(tone("a.wav", 1.0, 440));
  const ClipPtr b = open_audio(tone("b.wav", 0.5, 880));
  const ClipPtr joined = join({a, b, a});
  EXPECT_DOUBLE_EQ(joined->duration(), 2.5);

  const auto sa = read_all(a, rate, 1);
  const auto sb = read_all(b, rate, 1);
  const auto samples = read_all(joined, rate, 1);
  ASSERT_EQ(samples.size(), 20000u);
  EXPECT_TRUE(std::equal(sa.begin(), sa.end(), samples.begin()));
  EXPECT_TRUE(std::equal(sb.begin(), sb.end(), samples.begin() + 8000));
  EXPECT_TRUE(std::equal(sa.begin(), sa.end(), samples.begin() + 12000));
}

TEST_F(Edits, CutKeepsTheStartUpToTheEnd) {
  const ClipPtr source = open_audio(tone("a.wav", 2.0));
  const auto whole = read_all(source, rate, 1);

  const ClipPtr shorter = cut(source, 0.75);
  EXPECT_DOUBLE_EQ(shorter->duration(), 0.75);
  const auto samples = read_all(shorter, rate, 1);
  ASSERT_EQ(samples.size(), 6000u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), whole.begin()));

  // An end past the clip keeps all of it.
  const ClipPtr longer = cut(source, 5.0);
  EXPECT_DOUBLE_EQ(longer->duration(), 2.0);
  EXPECT_EQ(read_all(longer, rate, 1).size(), 16000u);

  // Edits stack: a loop cut short, as a bed for a video is made.
  EXPECT_EQ(read_all(cut(loop(source, 10.0), 3.0), rate, 1).size(), 24000u);
}

TEST_F(Edits, CutOfAClipThatEndsEarlyIsNotPadded) {
  // The clip states a second but holds half of it: the cut ends with the
  // sound, it is never filled up with silence.
  const ClipPtr real = open_audio(tone("half.wav", 0.5));
  const auto whole = read_all(real, rate, 1);
  const auto samples = read_all(cut(std::make_shared<Overstated>(real, 1.0), 0.9), rate, 1);
  ASSERT_EQ(samples.size(), 4000u);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), samples.begin()));
}

TEST_F(Edits, FadeOutEndsInSilence) {
  const ClipPtr source = open_audio(tone("a.wav", 2.0));
  const auto plain = read_all(source, rate, 1);
  const auto faded = read_all(fade_out(source, 0.5), rate, 1);
  ASSERT_EQ(faded.size(), 16000u);

  // Untouched before the last half second.
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 12000, faded.begin()));
  // Falling through it, silent at the end.
  const float full = peak(plain, 12000, 12400);
  EXPECT_NEAR(peak(faded, 12000, 12400), full, 0.05f * full);
  EXPECT_NEAR(peak(faded, 13800, 14200), full / 2, 0.05f * full);
  EXPECT_LT(peak(faded, 15980, 16000), 0.006f * full);
  EXPECT_EQ(faded.back(), 0.0f);
}

TEST_F(Edits, FadeLongerThanTheClipFadesAllOfIt) {
  const ClipPtr source = open_audio(tone("a.wav", 1.0));
  const auto faded = read_all(fade_out(source, 5.0), rate, 1);
  ASSERT_EQ(faded.size(), 8000u);
  EXPECT_LT(peak(faded, 0, 400), 1.0f * peak(read_all(source, rate, 1), 0, 400));
  EXPECT_EQ(faded.back(), 0.0f);
}

TEST_F(Edits, NoFadeForZeroOrNegativeLength) {
  const ClipPtr source = open_audio(tone("a.wav", 1.0));
  for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(fade_out(source, seconds), source) << seconds;
}

TEST_F(Edits, ArgumentsThatCannotBeHonouredFail) {
  const ClipPtr source = open_audio(tone("a.wav", 1.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(join({}), ClipError);
  EXPECT_THROW(join({source, nullptr}), ClipError);
  EXPECT_THROW(loop(source, -1.0), ClipError);
  EXPECT_THROW(loop(source, nan), ClipError);
  EXPECT_THROW(loop(nullptr, 1.0), ClipError);
  EXPECT_THROW(cut(source, -0.5), ClipError);
  EXPECT_THROW(cut(source, nan), ClipError);
}

} // namespace
