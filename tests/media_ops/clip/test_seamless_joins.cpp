// Joins a listener would hear: a song looped from its end to its start, and
// a song started part of the way in. Lossy files carry the encoder's delay
// before the sound and padding after it; a loop that plays them leaves a
// gap and a click at every join.

#include "clip_support.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

constexpr double seconds = 3.0;
constexpr double amplitude = 0.5;

// A steady tone whose waveform runs on unbroken from its end to its start:
// a whole number of periods in `seconds`.
QStringList tone_input(int frequency, int rate) {
  return {"-f", "lavfi", "-i",
          QString("aevalsrc=%1*sin(2*PI*%2*t):s=%3:d=%4")
              .arg(amplitude)
              .arg(frequency)
              .arg(rate)
              .arg(seconds)};
}

quint32 big32(const QByteArray &bytes, qsizetype at) {
  return qFromBigEndian<quint32>(bytes.constData() + at);
}
void put_big32(QByteArray &bytes, qsizetype at, quint32 value) {
  qToBigEndian(value, bytes.data() + at);
}
QByteArray box(const char *type, const QByteArray &payload) {
  QByteArray b(4, '\0');
  put_big32(b, 0, quint32(8 + payload.size()));
  return b + type + payload;
}

// Rewrites an M4A written without an edit list as iTunes writes its AAC
// files: the track states and holds whole frames, the last one padded, and
// an iTunSMPB tag tells the encoder's delay, the padding and the sound's
// length in samples.
void make_itunes_style(const QString &path, int rate) {
  QByteArray mp4 = read_bytes(path);
  // The last frame lasts a whole frame (1024 samples), and so does the track.
  const qsizetype stts = mp4.indexOf("stts");
  const quint32 entries = big32(mp4, stts + 8);
  quint32 total = 0;
  for (quint32 i = 0; i < entries; ++i) {
    const qsizetype entry = stts + 12 + 8 * i;
    if (i + 1 == entries)
      put_big32(mp4, entry + 4, 1024);
    total += big32(mp4, entry) * big32(mp4, entry + 4);
  }
  const qsizetype mdhd = mp4.indexOf("mdhd");
  ASSERT_EQ(mp4[mdhd + 4], '\0') << "a version 0 media header";
  put_big32(mp4, mdhd + 20, total);

  const quint32 priming = 1024, samples = quint32(seconds * rate);
  const QByteArray value = QString(" 00000000 %1 %2 %3 00000000 00000000 00000000 00000000 "
                                   "00000000 00000000 00000000 00000000")
                               .arg(priming, 8, 16, QChar('0'))
                               .arg(total - priming - samples, 8, 16, QChar('0'))
                               .arg(samples, 16, 16, QChar('0'))
                               .toUpper()
                               .toLatin1();
  const QByteArray tag =
      box("----", box("mean", QByteArray(4, '\0') + "com.apple.iTunes") +
                      box("name", QByteArray(4, '\0') + "iTunSMPB") +
                      box("data", QByteArray::fromHex("0000000100000000") + value));
  const QByteArray handler = box("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0'));
  const QByteArray udta =
      box("udta", box("meta", QByteArray(4, '\0') + handler + box("ilst", tag)));
  // The movie box is the file's last: the tag goes at its end, and no
  // sample moves.
  const qsizetype moov = mp4.lastIndexOf("moov") - 4;
  ASSERT_EQ(moov + qsizetype(big32(mp4, moov)), mp4.size()) << "the movie box ends the file";
  put_big32(mp4, moov, quint32(mp4.size() - moov + udta.size()));
  write_file(path, mp4 + udta);
}

class SeamlessJoins : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    run_ffmpeg(tone_input(441, 44100) +
               QStringList{"-c:a", "aac", "-b:a", "128k", file("aac.m4a")});
    run_ffmpeg(tone_input(1000, 48000) +
               QStringList{"-c:a", "libopus", "-b:a", "96k", file("opus.opus")});
    // libmp3lame writes the LAME header that tells the delay and padding.
    run_ffmpeg(tone_input(441, 44100) +
               QStringList{"-c:a", "libmp3lame", "-b:a", "192k", file("lame.mp3")});
    run_ffmpeg(tone_input(441, 44100) + QStringList{file("control.flac")});
    run_ffmpeg(tone_input(441, 44100) + QStringList{"-c:a", "aac", "-b:a", "128k", "-use_editlist",
                                                    "0", file("itunes.m4a")});
    make_itunes_style(file("itunes.m4a"), 44100);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString file(const QString &name) { return dir->file(name); }

  static TempDir *dir;
};

TempDir *SeamlessJoins::dir = nullptr;

// Level in dB of samples [from, from + n).
double level_db(const std::vector<float> &s, std::size_t from, std::size_t n) {
  double sum = 0;
  for (std::size_t i = from; i < from + n; ++i)
    sum += double(s[i]) * s[i];
  return 10 * std::log10(sum / n + 1e-30);
}

// The largest step from one sample to the next in [from, to).
double largest_step(const std::vector<float> &s, std::size_t from, std::size_t to) {
  double most = 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
    most = std::max(most, double(std::abs(s[i] - s[i - 1])));
  return most;
}

TEST_F(SeamlessJoins, LoopedSongsJoinWithoutGapOrClick) {
  const struct {
    const char *name;
    const char *shape;
    int rate;
    int frequency;
  } cases[] = {
      {"aac.m4a", "AAC in M4A: delay and padding cut by the edit list", 44100, 441},
      {"itunes.m4a", "AAC in M4A without an edit list, with an iTunSMPB tag", 44100, 441},
      {"opus.opus", "Opus in Ogg: pre-skip and end trimming", 48000, 1000},
      {"lame.mp3", "MP3 with a LAME header", 44100, 441},
      {"control.flac", "FLAC, which has no delay or padding", 44100, 441},
  };
  constexpr int passes = 4;
  for (const auto &c : cases) {
    const ClipPtr clip = open_audio(file(c.name));
    // Read at the file's own rate, and resampled.
    for (const int rate : {c.rate, c.rate == 44100 ? 48000 : 44100}) {
      SCOPED_TRACE(testing::Message() << c.shape << ", read at " << rate << " Hz");
      const auto once = read_all(clip, rate, 1);
      const auto length = long(std::lround(seconds * rate));
      // Exactly the sound's samples, give or take one in resampling.
      EXPECT_NEAR(double(once.size()), double(length), rate == c.rate ? 0 : 1);
      EXPECT_NEAR(clip->duration(), double(once.size()) / rate, 0.0005);

      const auto looped = read_all(loop(clip, passes * seconds), rate, 1);
      ASSERT_EQ(looped.size(), std::size_t(passes * length));
      // Windows of whole periods of the tone, about 5 ms each.
      const double period = double(rate) / c.frequency;
      const auto window =
          std::size_t(std::lround(period * std::max(1.0, std::round(0.005 * c.frequency))));
      // A pass's own steps, its first and last 10 ms left out: the tone's
      // slope and the codec's own error.
      const std::size_t edge = std::size_t(rate / 100);
      const double own_step = std::max(amplitude * 2 * std::sin(M_PI * c.frequency / rate),
                                       largest_step(once, edge, once.size() - edge));
      const double steady = level_db(looped, once.size() / 2, window);
      for (int k = 1; k < passes; ++k) {
        const std::size_t join = std::size_t(k) * once.size();
        // No window quieter than the tone, or than both its neighbours (a
        // codec's own swell at a file's start is no gap).
        std::vector<double> levels;
        for (std::size_t at = join - 6 * window; at < join + 6 * window; at += window)
          levels.push_back(level_db(looped, at, window));
        for (std::size_t w = 1; w + 1 < levels.size(); ++w) {
          EXPECT_GT(levels[w], steady - 1.0) << "join " << k << ", window " << int(w) - 6;
          EXPECT_GT(levels[w], std::min(levels[w - 1], levels[w + 1]) - 1.0)
              << "join " << k << ", window " << int(w) - 6;
        }
        EXPECT_LE(largest_step(looped, join - window, join + window), 1.15 * own_step)
            << "join " << k;
      }
    }
  }
}

TEST_F(SeamlessJoins, StartPointRampsInWhereTheStartOfTheFileDoesNot) {
  // A tone at its crest where the file starts and half a second in.
  const int rate = 44100;
  run_ffmpeg({"-f", "lavfi", "-i",
              QString("aevalsrc=%1*cos(2*PI*441*t):s=%2:d=1").arg(amplitude).arg(rate),
              file("crest.wav")});
  const ClipPtr clip = open_audio(file("crest.wav"));
  const auto whole = read_all(clip, rate, 1);
  const double step = amplitude * 2 * std::sin(M_PI * 441 / rate);
  const std::size_t ramp = std::size_t(0.005 * rate); // its first 5 ms

  // From the start of the file: untouched, at full level at once.
  const auto from_zero = read_all(start_at(clip, 0), rate, 1);
  ASSERT_EQ(from_zero.size(), whole.size());
  EXPECT_NEAR(from_zero[0], amplitude, 0.01);

  const auto later = read_all(start_at(clip, 0.5), rate, 1);
  ASSERT_EQ(later.size(), whole.size() / 2);
  ASSERT_NEAR(std::abs(whole[whole.size() / 2]), amplitude, 0.01) << "not a crest";
  // Rising from silence without a jump: the first sample near zero, no step
  // larger than the tone's own.
  EXPECT_LT(std::abs(later[0]), 0.02 * amplitude);
  EXPECT_LE(largest_step(later, 0, 4 * ramp), 1.1 * step);
  // Below full level in the first half of the ramp, at full level after it.
  EXPECT_LT(peak(later, 0, ramp / 2), 0.6 * amplitude);
  for (std::size_t i = ramp + 1; i < later.size(); ++i)
    ASSERT_EQ(later[i], whole[whole.size() / 2 + i]) << "sample " << i;
}

} // namespace
