/*
 * Runs the encoder on real files: generated tones are opened as clips and encoded into a temporary
 * folder, and the result is judged by probing it or by decoding it again. Two clip classes give
 * what a tone cannot: one calls back before each read, so the folder can be inspected in
 * mid-encode, and the other throws part way. Many tests also compare the folder's listing, which
 * shows whether a temporary file was left behind or an earlier output was lost.
 */
#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonObject>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// Exactly one stream is required, so the fields a test checks cannot come from a second stream,
// and front() is not reached on an empty list.
QJsonObject only_audio_stream(const QString &path) {
  const auto streams = probe_streams(path, "audio");
  if (streams.size() != 1)
    throw std::runtime_error("expected one audio stream");
  return streams.front();
}

// Hidden files are listed too, so a leftover with a dot name would show. Sorting by name lets
// tests compare against a fixed list.
QStringList files_in(const QString &dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// An empty codec or bitrate, or a rate of nullopt, leaves that setting to encode.
EncodeOptions options(const QString &codec, const QString &bitrate, std::optional<int> rate) {
  EncodeOptions o;
  o.codec = codec;
  o.bitrate = bitrate;
  o.sample_rate = rate;
  return o;
}

// Reads another clip and calls `watch` before each read: a look at the disk
// while the encoder is at work.
class WatchedClip : public AudioClip {
public:
  WatchedClip(ClipPtr inner, std::function<void()> watch)
      : inner_(std::move(inner)), watch_(std::move(watch)) {}
  double duration() const override { return inner_->duration(); }
  int channels() const override { return inner_->channels(); }
  int sample_rate() const override { return inner_->sample_rate(); }
  QString name() const override { return inner_->name(); }
  // Each stream gets a copy of the callback, but whatever the callback captures by reference must
  // live until the encoding is over.
  std::unique_ptr<SampleStream> open(int sample_rate, int channels) const override {
    class Stream : public SampleStream {
    public:
      Stream(std::unique_ptr<SampleStream> inner, std::function<void()> watch)
          : inner_(std::move(inner)), watch_(std::move(watch)) {}
      std::size_t read(float *out, std::size_t max_frames) override {
        // The look comes before the read is passed on, so the first one happens before the encoder
        // has received any sample.
        watch_();
        return inner_->read(out, max_frames);
      }

    private:
      std::unique_ptr<SampleStream> inner_;
      std::function<void()> watch_;
    };
    return std::make_unique<Stream>(inner_->open(sample_rate, channels), watch_);
  }

private:
  ClipPtr inner_;
  std::function<void()> watch_;
};

// The fixture is built anew for each test, so a listing of `dir` holds only what that test wrote.
class Encode : public ::testing::Test {
protected:
  TempDir dir;
};

TEST_F(Encode, Mp3AtTheGivenBitrateAndRate) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 2.0, 48000, 2));
  const QString out = dir.file("out.mp3");
  encode(tone, out, options({}, "128k", 22050));

  const QJsonObject s = only_audio_stream(out);
  EXPECT_EQ(s["codec_name"].toString(), "mp3");
  EXPECT_EQ(s["sample_rate"].toString(), "22050");
  EXPECT_EQ(s["bit_rate"].toString(), "128000");
  EXPECT_EQ(s["channels"].toInt(), 2);
  // MP3 stores whole frames, here 576 samples or about 26 ms at 22050 Hz, so the length cannot
  // match exactly.
  EXPECT_NEAR(probe_duration(out), 2.0, 0.1);
  // The temporary file took the output's name: nothing else is left.
  EXPECT_EQ(files_in(dir.path()), QStringList({"out.mp3", "src.wav"}));
}

TEST_F(Encode, WavAs16BitPcmResampled) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 2.0, 48000, 2));
  const QString out = dir.file("out.wav");
  encode(tone, out, options("pcm_s16le", {}, 44100));

  const QJsonObject s = only_audio_stream(out);
  EXPECT_EQ(s["codec_name"].toString(), "pcm_s16le");
  EXPECT_EQ(s["sample_rate"].toString(), "44100");
  // PCM has no frame padding, so the tolerance is far tighter than for MP3: 5 ms is about 220
  // samples at 44100 Hz.
  EXPECT_NEAR(probe_duration(out), 2.0, 0.005);
  // The samples survive the trip: the tone keeps its strength.
  const auto before = read_all(tone, 44100, 2);
  // Both sides are read at 44100 Hz in stereo, so the original is resampled as well and the two
  // peaks can be compared.
  const auto after = read_all(open_audio(out), 44100, 2);
  EXPECT_NEAR(peak(after, 0, after.size()), peak(before, 0, before.size()), 0.001);
}

TEST_F(Encode, M4aDefaultsToAacAtTheClipsOwnRate) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 1.0, 32000, 2));
  const QString out = dir.file("out.m4a");
  encode(tone, out, options({}, "96k", {}));

  const QJsonObject s = only_audio_stream(out);
  EXPECT_EQ(s["codec_name"].toString(), "aac");
  // The options name no rate, so 32000 can only have come from the clip.
  EXPECT_EQ(s["sample_rate"].toString(), "32000");
  EXPECT_NEAR(probe_duration(out), 1.0, 0.1);
}

// MP3 carries at most two channels, so six are mixed down to stereo. M4A output is held to the
// same limit, while WAV keeps six or eight as they are.
TEST_F(Encode, ChannelCountFollowsTheSourceUpToStereoOrInWavUpToEight) {
  struct Case {
    int channels_in;
    const char *ext;
    int channels_out;
  };
  for (const Case c :
       {Case{1, "mp3", 1}, Case{1, "wav", 1}, Case{1, "m4a", 1}, Case{2, "mp3", 2},
        Case{6, "wav", 6}, Case{8, "wav", 8}, Case{6, "mp3", 2}, Case{6, "m4a", 2}}) {
    const QString src =
        make_tone(dir.file(QString("in%1.wav").arg(c.channels_in)), 1.0, 44100, c.channels_in);
    const QString out = dir.file(QString("out%1.%2").arg(c.channels_in).arg(c.ext));
    encode(open_audio(src), out);
    EXPECT_EQ(only_audio_stream(out)["channels"].toInt(), c.channels_out)
        << c.channels_in << " channels to " << c.ext;
  }
}

TEST_F(Encode, EditedClipIsWrittenWhole) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 1.0, 8000, 1));
  const QString out = dir.file("bed.wav");
  encode(fade_out(loop(tone, 2.5), 1.0), out, options({}, {}, 8000));
  // 2.5 s at 8000 Hz is 20000 samples; the fade lowers the level but must not shorten the clip.
  // WAV makes the exact count possible.
  EXPECT_EQ(read_all(open_audio(out), 8000, 1).size(), 20000u);
}

TEST_F(Encode, RefusedSettingsFailAndLeaveTheOutputAlone) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 1.0, 44100, 2));
  struct Case {
    const char *why;
    QString name;
    EncodeOptions options;
    // Text the error must contain besides the file name. Rows with no telling value of their own
    // repeat the file name here.
    QString in_message;
  };
  const QList<Case> cases{
      {"bitrate text that is no number", "a.mp3", options({}, "abc", {}), "abc"},
      {"negative bitrate", "b.mp3", options({}, "-192k", {}), "-192k"},
      {"negative sample rate", "c.mp3", options({}, {}, -44100), "-44100"},
      {"zero sample rate", "d.wav", options({}, {}, 0), "d.wav"},
      {"rate the encoder lacks", "e.mp3", options({}, {}, 12345), "12345"},
      {"unknown encoder", "f.wav", options("no_such_codec", {}, {}), "no_such_codec"},
      {"video encoder", "g.wav", options("libx264", {}, {}), "libx264"},
      {"encoder the container refuses", "h.mp3", options("aac", {}, {}), "h.mp3"},
      {"unknown container", "i.xyz", {}, "i.xyz"},
  };
  for (const Case &c : cases) {
    const QString out = dir.file(c.name);
    // The output exists beforehand, so the test can tell a refusal that leaves it alone from one
    // that truncates or deletes it.
    write_file(out, "earlier output");
    try {
      encode(tone, out, c.options);
      // ADD_FAILURE does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const ClipError &e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.contains(c.in_message)) << c.why << ": " << e.what();
      EXPECT_TRUE(message.contains(c.name)) << c.why << ": " << e.what();
    }
    EXPECT_EQ(read_bytes(out), "earlier output") << c.why;
    QFile::remove(out);
    // With the output removed only the source may remain; anything else is a temporary file the
    // failed encoding left.
    EXPECT_EQ(files_in(dir.path()), QStringList{"src.wav"}) << c.why;
  }
}

TEST_F(Encode, ReplacesAnEarlierFileOnlyWhenDone) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 1.0, 44100, 2));
  const QString out = dir.file("out.wav");
  write_file(out, "earlier output");
  int looks = 0;
  QStringList changes; // what stood at the output's name when it was not the earlier file
  bool written_beside = false;
  const auto watched = std::make_shared<WatchedClip>(tone, [&] {
    ++looks;
    // read_bytes throws when the file cannot be opened, so a moment without any file at the
    // output's name does not pass unnoticed.
    const QByteArray now = read_bytes(out);
    if (now != "earlier output")
      changes << QString("look %1: %2 bytes").arg(looks).arg(now.size());
    // The source and the earlier output make two files; a third is the new one being written.
    if (files_in(dir.path()).size() > 2)
      written_beside = true;
  });
  encode(watched, out);
  // With a single look, taken before anything is encoded, the checks below would prove nothing
  // about the time in between.
  EXPECT_GT(looks, 2) << "the encoding reads its clip in several pieces";
  EXPECT_TRUE(changes.isEmpty()) << "the earlier file was changed mid-encode: "
                                 << changes.join(", ").toStdString();
  EXPECT_TRUE(written_beside) << "the new file is written under a name of its own";
  EXPECT_EQ(only_audio_stream(out)["codec_name"].toString(), QString("pcm_s16le"));
  EXPECT_EQ(files_in(dir.path()), QStringList({"out.wav", "src.wav"}));
}

// Nothing creates the folder "missing", and encode is expected to throw rather than make it.
TEST_F(Encode, FolderThatCannotBeWrittenFails) {
  const ClipPtr tone = open_audio(make_tone(dir.file("src.wav"), 1.0, 44100, 2));
  EXPECT_THROW(encode(tone, dir.file("missing/out.mp3")), ClipError);
}

// Plays `good` seconds of a quiet tone, then fails as a damaged file would.
class BreaksOff final : public AudioClip {
  struct Stream final : SampleStream {
    std::size_t left;
    int channels;
    std::size_t read(float *out, std::size_t max_frames) override {
      // Throwing is what makes this a failure: returning 0 would be taken for the normal end of
      // the clip.
      if (left == 0)
        throw ClipError(QStringLiteral("读到一半坏了"));
      const std::size_t n = std::min(left, max_frames);
      std::fill_n(out, n * channels, 0.1f);
      left -= n;
      return n;
    }
  };

public:
  explicit BreaksOff(double good) : good_(good) {}
  // States a second more than it can play, so the break comes before the stated end, even when
  // `good` is 0.
  double duration() const override { return good_ + 1.0; }
  int channels() const override { return 2; }
  int sample_rate() const override { return 44100; }
  QString name() const override { return "broken.mp3"; }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    auto s = std::make_unique<Stream>();
    // Counted in frames, whatever the channel count: 3.0 s at 44100 Hz is 132300, and 0.0 makes
    // the first read throw.
    s->left = std::size_t(good_ * rate);
    s->channels = channels;
    return s;
  }

private:
  double good_;
};

TEST_F(Encode, SourceFailingPartWayFailsAndLeavesNoFile) {
  // Both a failure in the first block read and one after many blocks.
  for (const double good : {0.0, 3.0}) {
    const QString out = dir.file("bed.m4a");
    try {
      encode(std::make_shared<BreaksOff>(good), out, options("aac", "192k", 44100));
      ADD_FAILURE() << good << " s: no failure";
    } catch (const ClipError &e) {
      // The source's own message must arrive unchanged, with no file name or other text added by
      // the encoder.
      EXPECT_STREQ(e.what(), "读到一半坏了") << good << " s";
    }
    // This test writes no source file, so an empty folder means that neither the output nor a
    // temporary file remains.
    EXPECT_EQ(files_in(dir.path()), QStringList{}) << good << " s";
  }
}

} // namespace
