// WAV is the lossless choice: it keeps every channel of the source, up to
// eight, each on its own speaker; a lossy format gets the stereo downmix.

#include "clip_support.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

struct Speaker {
  const char *name; // as ffmpeg names the channel
  int frequency;    // of the tone it plays
};

// A video whose sound has one channel per speaker of `layout`, each playing
// its own tone.
QString surround_video(const QString &path, const QString &layout,
                       const std::vector<Speaker> &speakers) {
  QStringList tones;
  for (const Speaker &s : speakers)
    tones << QString("0.5*sin(2*PI*%1*t)").arg(s.frequency);
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
              QString("aevalsrc=%1:channel_layout=%2:sample_rate=48000:duration=2")
                  .arg(tones.join('|'), layout),
              "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac", path});
  return path;
}

// The pitch heard on one named speaker of a file, read by ffmpeg.
double pitch_on(const QString &path, const char *speaker, const QString &scratch) {
  run_ffmpeg({"-i", path, "-af", QString("pan=mono|c0=%1").arg(speaker), scratch});
  return pitch_hz(read_all(open_audio(scratch), 48000, 1), 48000);
}

TEST(WavChannels, WavKeepsEveryChannelOnItsSpeakerAndMp3GetsStereo) {
  TempDir dir;
  const struct {
    const char *layout;
    std::vector<Speaker> speakers;
  } cases[] = {
      // Layouts whose speakers stand in other places than the default
      // layouts of their channel counts (2.1, 4.0) put them.
      {"3.0", {{"FL", 300}, {"FR", 400}, {"FC", 500}}},
      {"quad", {{"FL", 300}, {"FR", 400}, {"BL", 900}, {"BR", 1000}}},
      // As AC-3 and E-AC-3 tracks lay out 5.1: the surrounds at the sides.
      {"5.1(side)", {{"FL", 300}, {"FR", 400}, {"FC", 500}, {"LFE", 60}, {"SL", 700}, {"SR", 800}}},
      {"7.1",
       {{"FL", 300},
        {"FR", 400},
        {"FC", 500},
        {"LFE", 60},
        {"BL", 900},
        {"BR", 1000},
        {"SL", 700},
        {"SR", 800}}},
  };
  for (const auto &c : cases) {
    const QString video = surround_video(dir.file("in.mkv"), c.layout, c.speakers);
    const ClipPtr sound = open_video(video).audio();
    ASSERT_TRUE(sound) << c.layout;

    EncodeOptions wav;
    wav.codec = "pcm_s16le";
    wav.sample_rate = 48000;
    const QString out = dir.file("out.wav");
    encode(sound, out, wav);
    const QList<QJsonObject> streams = probe_streams(out, "audio");
    ASSERT_EQ(streams.size(), 1) << c.layout;
    EXPECT_EQ(streams[0]["channels"].toInt(), int(c.speakers.size())) << c.layout;
    EXPECT_EQ(streams[0]["channel_layout"].toString(), QString(c.layout));
    for (const Speaker &s : c.speakers)
      EXPECT_NEAR(pitch_on(out, s.name, dir.file("one.wav")), s.frequency, 5)
          << c.layout << " " << s.name;

    EncodeOptions mp3;
    mp3.bitrate = "192k";
    encode(sound, dir.file("out.mp3"), mp3);
    const QList<QJsonObject> mixed = probe_streams(dir.file("out.mp3"), "audio");
    ASSERT_EQ(mixed.size(), 1) << c.layout;
    EXPECT_EQ(mixed[0]["channels"].toInt(), 2) << c.layout;
  }
}

} // namespace
