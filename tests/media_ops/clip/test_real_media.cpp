// Media shaped as users have it: lengths that the header only guesses or
// overstates, a recorder's WebM that states none, a default track that is
// not the first, loud surround sound, sound that runs past the picture.

#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// Two seconds of a quiet tone, then six of loud noise (see
// quiet_then_loud_input).
const QStringList quiet_then_loud = test::quiet_then_loud_input();

// Six channels of one sine, as loud as AC-3 decodes without clipping.
QString full_scale_surround(double seconds) {
  QStringList channels;
  for (int i = 0; i < 6; ++i)
    channels << "0.9*sin(2*PI*440*t)";
  return QString("aevalsrc=%1:channel_layout=5.1:sample_rate=48000:duration=%2")
      .arg(channels.join('|'))
      .arg(seconds);
}

class RealMedia : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    run_ffmpeg(quiet_then_loud +
               QStringList{"-c:a", "libmp3lame", "-q:a", "0", "-write_xing", "0", file("vbr.mp3")});
    run_ffmpeg(quiet_then_loud + QStringList{"-c:a", "aac", "-q:a", "2", file("adts.aac")});
    // The other way round: loud first, so the guess comes out too short.
    run_ffmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=4:sample_rate=44100:amplitude=0.8", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-filter_complex",
                "[1]volume=0.1[a];[0][a]concat=n=2:v=0:a=1", "-c:a", "libmp3lame", "-q:a", "0",
                "-write_xing", "0", file("loud_first.mp3")});
    // A FLAC whose header tells 10 s, cut off after about a third.
    make_tone(file("whole.flac"), 10.0, 44100, 1);
    const QByteArray flac = read_bytes(file("whole.flac"));
    write_file(file("cut.flac"), flac.left(flac.size() * 35 / 100));
    // An MP3 with a Xing header that still tells the whole second.
    make_tone(file("whole.mp3"), 1.0, 44100, 1);
    const QByteArray mp3 = read_bytes(file("whole.mp3"));
    write_file(file("half.mp3"), mp3.left(mp3.size() / 2));
    // Sound that stops a second before the picture, in a file that states
    // only its own length.
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast",
                file("early_sound.mkv")});
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString file(const QString &name) { return dir->file(name); }

  static TempDir *dir;
};

TempDir *RealMedia::dir = nullptr;

// What ffprobe says the file lasts, or -1 when it states nothing.
double stated_seconds(const QString &path) {
  const QJsonObject format = probe(path)["format"].toObject();
  return format.contains("duration") ? format["duration"].toString().toDouble() : -1;
}

TEST_F(RealMedia, AudioLengthIsWhatTheFileReallyHolds) {
  // A file cut off mid-frame ends in a partial frame: counted, but not
  // decodable, so its length may be one frame (0.1 s of FLAC) over.
  const struct {
    const char *name;
    const char *shape;
    bool misleads; // the header states a length far from the true one
    double within;
  } cases[] = {
      {"vbr.mp3", "VBR MP3 without a Xing header: length guessed from the bitrate", true, 0.05},
      {"adts.aac", "ADTS AAC: length guessed from the bitrate", true, 0.05},
      {"loud_first.mp3", "VBR MP3 loud at first: length guessed too short", true, 0.05},
      {"cut.flac", "FLAC cut off: the header tells more than the data holds", true, 0.11},
      {"half.mp3", "MP3 cut off: its Xing header tells more than the data holds", true, 0.05},
      {"early_sound.mkv", "sound shorter than the file's stated length", true, 0.05},
      {"whole.flac", "FLAC whose header is right", false, 0.05},
      {"whole.mp3", "MP3 whose Xing header is right", false, 0.05},
  };
  for (const auto &c : cases) {
    const QString path = file(c.name);
    const ClipPtr clip = open_audio(path);
    const auto samples = read_all(clip, clip->sample_rate(), 1);
    const double real = double(samples.size()) / clip->sample_rate();
    const double stated = stated_seconds(path);
    if (c.misleads) {
      ASSERT_GT(std::abs(stated - real), 0.5) << c.shape << ": the fixture no longer misleads";
    }
    EXPECT_NEAR(clip->duration(), real, c.within)
        << c.shape << " (stated " << stated << " s, decoded " << real << " s)";
    // The same length when the track is reached through open_video.
    EXPECT_NEAR(open_video(path).audio()->duration(), real, c.within) << c.shape;
  }
}

TEST_F(RealMedia, RecordedWebmWithoutLengthLastsAsLongAsItsPicture) {
  const QString path = run_ffmpeg_to_pipe(
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=10", "-c:v", "libvpx",
       "-deadline", "realtime", "-cpu-used", "8", "-b:v", "100k", "-an", "-f", "webm"},
      file("recorded.webm"));
  ASSERT_LT(stated_seconds(path), 0) << "the fixture states a length";
  const VideoClip video = open_video(path);
  ASSERT_TRUE(video.duration());
  EXPECT_NEAR(*video.duration(), 10.0, 0.05);
  EXPECT_FALSE(video.audio());
}

TEST_F(RealMedia, VideoLastsAsLongAsItsPictureWhenTheSoundRunsOn) {
  const QString path = file("long_sound.mp4");
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=5", "-c:v", "libx264", "-preset", "ultrafast", path});
  ASSERT_NEAR(stated_seconds(path), 5.0, 0.05);
  const VideoClip video = open_video(path);
  ASSERT_TRUE(video.duration());
  EXPECT_NEAR(*video.duration(), 3.0, 0.05);
  EXPECT_NEAR(video.audio()->duration(), 5.0, 0.05);
}

TEST_F(RealMedia, TheDefaultAudioTrackIsTheOneHeard) {
  const struct {
    const char *name;
    QStringList flags;
    double pitch;
  } cases[] = {
      // A first track (440 Hz), and a second one flagged default (1000 Hz).
      {"default_second.mkv", {"-disposition:a:0", "0", "-disposition:a:1", "default"}, 1000},
      // No flag set by hand: the first track is the default one.
      {"plain.mkv", {}, 440},
  };
  for (const auto &c : cases) {
    const QString path = file(c.name);
    run_ffmpeg(
        QStringList{"-f",      "lavfi",     "-i",   "testsrc=size=160x120:rate=25:duration=1",
                    "-f",      "lavfi",     "-i",   "sine=frequency=440:duration=1",
                    "-f",      "lavfi",     "-i",   "sine=frequency=1000:duration=1",
                    "-map",    "0",         "-map", "1",
                    "-map",    "2",         "-c:v", "libx264",
                    "-preset", "ultrafast", "-c:a", "aac"} +
        c.flags + QStringList{path});
    const ClipPtr heard = open_video(path).audio();
    ASSERT_TRUE(heard) << c.name;
    EXPECT_NEAR(pitch_hz(read_all(heard, 44100, 1), 44100), c.pitch, 20) << c.name;
    EXPECT_NEAR(pitch_hz(read_all(open_audio(path), 44100, 1), 44100), c.pitch, 20) << c.name;
  }
}

TEST_F(RealMedia, FullScaleSurroundMixedDownNeverClips) {
  const QString path = file("loud51.mkv");
  run_ffmpeg({"-f", "lavfi", "-i", full_scale_surround(2.0), "-c:a", "ac3", "-b:a", "448k", path});
  const ClipPtr clip = open_audio(path);
  ASSERT_EQ(clip->channels(), 6);
  const auto six = read_all(clip, 48000, 6);
  ASSERT_EQ(full_scale_samples(six), 0u) << "the source itself clips";
  ASSERT_GT(peak(six, 0, six.size()), 0.85f) << "the source is not loud";

  const auto stereo = read_all(clip, 48000, 2);
  EXPECT_EQ(full_scale_samples(stereo), 0u);
  // Still loud: the mix is scaled to full scale, not made quiet.
  EXPECT_GT(peak(stereo, 0, stereo.size()), 0.5f);

  EncodeOptions wav;
  wav.codec = "pcm_s16le";
  encode(clip, file("loud51.wav"), wav);
  EXPECT_EQ(full_scale_samples(read_bytes(file("loud51.wav"))), 0u);
}

} // namespace
