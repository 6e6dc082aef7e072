#include "media_ops/audio_bed.h"

#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

constexpr int RATE = 44100;

// Every sample of the clip, mono at 44100 Hz.
std::vector<float> read_mono(const clip::ClipPtr &clip) {
  std::vector<float> all;
  auto stream = clip->open(RATE, 1);
  float block[4096];
  while (const std::size_t n = stream->read(block, 4096))
    all.insert(all.end(), block, block + n);
  return all;
}

long long frames_of(double seconds) {
  return std::llround(seconds * RATE);
}

// The largest absolute sample between the two times, a few milliseconds kept
// off each end so that the edges of a segment do not count.
float peak_between(const std::vector<float> &s, double from, double to) {
  const long long margin = RATE / 200;
  const long long a = frames_of(from) + margin,
                  b = std::min<long long>(frames_of(to) - margin, s.size());
  float most = 0;
  for (long long i = a; i < b; ++i)
    most = std::max(most, std::abs(s[i]));
  return most;
}

QString make_silence(const QString &path, double seconds) {
  test::run_ffmpeg(
      {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", QString::number(seconds), path});
  return path;
}

// Sine tones and silences in WAV, whose lengths are exact to the sample.
class AudioBed : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    test::make_tone(file("one.wav"), 1.0);
    test::make_tone(file("a.wav"), 0.4);
    make_silence(file("b.wav"), 0.6);
    make_silence(file("empty.wav"), 0.0);
    // 8 s of sound whose header states far more: a quiet tone, then loud
    // noise, in VBR MP3 without a Xing header and in ADTS AAC (lengths
    // guessed from the first frames' bitrate, about 24 s), and a FLAC cut
    // off after 3.5 s of its stated 10.
    const QStringList quiet_then_loud = test::quiet_then_loud_input();
    test::run_ffmpeg(quiet_then_loud + QStringList{"-c:a", "libmp3lame", "-q:a", "0", "-write_xing",
                                                   "0", file("vbr.mp3")});
    test::run_ffmpeg(quiet_then_loud + QStringList{"-c:a", "aac", "-q:a", "2", file("adts.aac")});
    test::make_tone(file("whole.flac"), 10.0);
    QFile whole(file("whole.flac"));
    if (!whole.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read whole.flac");
    test::write_file(file("cut.flac"), whole.read(whole.size() * 35 / 100));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString file(const QString &name) { return dir->file(name); }
  static QList<MediaPath> files(const QStringList &names) {
    QList<MediaPath> paths;
    for (const QString &n : names)
      paths << MediaPath(file(n));
    return paths;
  }

  static TempDir *dir;
};

TempDir *AudioBed::dir = nullptr;

TEST_F(AudioBed, LengthFitsTheTarget) {
  const struct {
    const char *rule;
    QStringList names;
    double duration;
    double bed;
  } cases[] = {
      {"one file shorter is looped to the target and 0.1 s more", {"one.wav"}, 2.5, 2.6},
      {"one file longer is cut to the target", {"one.wav"}, 0.6, 0.6},
      {"one file exactly as long is neither looped nor cut", {"one.wav"}, 1.0, 1.0},
      {"several longer together are joined and cut", {"a.wav", "b.wav"}, 0.7, 0.7},
      {"several exactly as long together are joined uncut", {"a.wav", "b.wav"}, 1.0, 1.0},
      {"several shorter together repeat and are cut at the target", {"a.wav", "b.wav"}, 2.5, 2.5},
      {"several that reach the target in whole passes are not cut", {"a.wav", "b.wav"}, 2.0, 2.0},
      {"an empty file among others adds nothing", {"empty.wav", "a.wav"}, 1.0, 1.0},
  };
  for (const auto &c : cases) {
    const clip::ClipPtr bed = audio_bed(files(c.names), c.duration);
    EXPECT_NEAR(bed->duration(), c.bed, 1e-9) << c.rule;
    EXPECT_EQ(static_cast<long long>(read_mono(bed).size()), frames_of(c.bed)) << c.rule;
  }
}

TEST_F(AudioBed, OneShortFilePlaysAgainFromItsStart) {
  const std::vector<float> s = read_mono(audio_bed(files({"one.wav"}), 2.5));
  ASSERT_EQ(static_cast<long long>(s.size()), frames_of(2.6));
  // The tone sounds throughout, also in the 0.1 s past the target.
  for (double t = 0; t < 2.6; t += 0.1)
    EXPECT_GT(peak_between(s, t, t + 0.1), 0.05) << "at " << t << " s";
  // Each pass begins again where the file begins.
  for (int i = 0; i < 200; ++i)
    EXPECT_NEAR(s[frames_of(1.0) + i], s[i], 1e-6) << "frame " << i << " of the second pass";
}

TEST_F(AudioBed, SeveralShortFilesRepeatAsASequence) {
  // A (tone, 0.4 s) and B (silence, 0.6 s) for 2.5 s: A B A B A and 0.1 s of B.
  const std::vector<float> s = read_mono(audio_bed(files({"a.wav", "b.wav"}), 2.5));
  ASSERT_EQ(static_cast<long long>(s.size()), frames_of(2.5));
  const struct {
    double from, to;
    bool tone;
  } segments[] = {{0.0, 0.4, true},  {0.4, 1.0, false}, {1.0, 1.4, true},
                  {1.4, 2.0, false}, {2.0, 2.4, true},  {2.4, 2.5, false}};
  for (const auto &seg : segments) {
    const float p = peak_between(s, seg.from, seg.to);
    if (seg.tone)
      EXPECT_GT(p, 0.05) << seg.from << " to " << seg.to << " s should sound";
    else
      EXPECT_LT(p, 1e-4) << seg.from << " to " << seg.to << " s should be silent";
  }
}

TEST_F(AudioBed, FileShorterThanItsHeaderStatesIsLoopedNotPadded) {
  // Each file truly holds less than the video lasts, though its header
  // states more: the bed loops it, so there is sound in every second.
  const struct {
    const char *name;
    double video;
  } cases[] = {{"vbr.mp3", 20.0}, {"adts.aac", 20.0}, {"cut.flac", 10.0}};
  for (const auto &c : cases) {
    const std::vector<float> s = read_mono(audio_bed(files({c.name}), c.video));
    EXPECT_NEAR(double(s.size()) / RATE, c.video + 0.1, 0.01) << c.name;
    for (int second = 0; second < int(c.video); ++second)
      EXPECT_GT(peak_between(s, second, second + 1), 0.005)
          << c.name << ": no sound in second " << second;
  }
}

TEST_F(AudioBed, EmptyListFails) {
  try {
    audio_bed({}, 2.0);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "未选择音频文件。");
  }
}

TEST_F(AudioBed, FileThatCannotBeOpenedFailsNamingIt) {
  test::write_file(file("notes.mp3"), QByteArray("not audio\n").repeated(50));
  const struct {
    const char *why;
    QStringList names;
    const char *named;
  } cases[] = {{"second file missing", {"a.wav", "gone.wav"}, "gone.wav"},
               {"second file not audio", {"a.wav", "notes.mp3"}, "notes.mp3"},
               {"only file not audio", {"notes.mp3"}, "notes.mp3"}};
  for (const auto &c : cases) {
    try {
      audio_bed(files(c.names), 2.0);
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.named)) << c.why << ": " << e.what();
    }
  }
}

TEST_F(AudioBed, FilesOfNoLengthFailInsteadOfRepeatingForEver) {
  const struct {
    const char *why;
    QStringList names;
  } cases[] = {{"several", {"empty.wav", "empty.wav"}}, {"one", {"empty.wav"}}};
  for (const auto &c : cases) {
    try {
      const clip::ClipPtr bed = audio_bed(files(c.names), 1.0);
      read_mono(bed);
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const std::runtime_error &e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.contains("empty.wav")) << c.why << ": " << e.what();
      EXPECT_TRUE(message.contains("时长为零")) << c.why << ": " << e.what();
    }
  }
}

} // namespace
} // namespace avbatch
