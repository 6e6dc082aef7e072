// Whether a file just written is a whole result of its source: real media
// made by ffmpeg, results cut off as a kill, a full disk or a tool that
// stopped early leaves them.

#include "media_ops/written_length.h"

#include "jobs_support.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

test::VideoSpec seconds(double s, bool audio = true) {
  test::VideoSpec spec;
  spec.seconds = s;
  spec.audio = audio;
  return spec;
}

using test::run_ffmpeg;
using test::TempDir;

// A copy of `from` at `to` holding only its first half: the bytes a file
// system keeps of a file whose writer died half-way.
QString first_half(const QString &from, const QString &to) {
  QFile in(from);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  test::write_file(to, bytes.left(bytes.size() / 2));
  return to;
}

class WrittenLength : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    const QString source = test::make_video(at("source.mp4"), seconds(4.0));
    const QString tone = test::make_tone(at("tone.wav"), 6.0);
    // Results made the way the jobs make them: index at the front.
    run_ffmpeg({"-i", source, "-i", tone, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a",
                "aac", "-shortest", "-movflags", "+faststart", at("replaced.mp4")});
    run_ffmpeg({"-i", source, "-map", "0:v:0", "-c:v", "copy", "-an", "-movflags", "+faststart",
                at("silent.mp4")});
    extract(source, "mp3", "audio.mp3");
    extract(source, "wav", "audio.wav");
    // The same results for a source of another length.
    const QString shorter = test::make_video(at("shorter.mp4"), seconds(2.0));
    run_ffmpeg({"-i", shorter, "-map", "0:v:0", "-c:v", "copy", "-an", at("silent_short.mp4")});
    extract(shorter, "wav", "audio_short.wav");
    // Within the tolerance and beyond it: 4.4 s and 4.8 s of picture.
    test::make_video(at("longer_a_little.mp4"), seconds(4.4, false));
    test::make_video(at("longer_too_much.mp4"), seconds(4.8, false));
    // Cut off half-way, with and without the index at the front.
    first_half(at("replaced.mp4"), at("replaced_cut.mp4"));
    first_half(at("silent.mp4"), at("silent_cut.mp4"));
    run_ffmpeg({"-i", source, "-map", "0:v:0", "-c:v", "copy", "-an", at("silent_plain.mp4")});
    first_half(at("silent_plain.mp4"), at("silent_plain_cut.mp4"));
    first_half(at("audio.mp3"), at("audio_cut.mp3"));
    first_half(at("audio.wav"), at("audio_cut.wav"));
    test::write_file(at("notes.mp4"), "not a video at all");
    // A source whose sound stops before its picture, and its sound alone.
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=2.5", "-c:v", "libx264", "-preset", "ultrafast",
                "-pix_fmt", "yuv420p", "-c:a", "aac", at("early_silence.mp4")});
    extract(at("early_silence.mp4"), "wav", "early.wav");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString at(const QString &name) { return dir->file(name); }
  // The extraction job's file for `video`, renamed to `name`.
  static void extract(const QString &video, const QString &fmt, const QString &name) {
    const MediaPath out(at("extracted"));
    const JobResult result = test::run_extract(MediaPath(video), out, {*audio_format_named(fmt)});
    ASSERT_TRUE(result.written) << result.log_text.toStdString();
    EXPECT_TRUE(QFile::rename(result.written->qt_text(), at(name))) << name.toStdString();
  }

  static TempDir *dir;
};

TempDir *WrittenLength::dir = nullptr;

TEST_F(WrittenLength, OnlyAFileWithTheStreamsAndTheSourcesLengthPasses) {
  using W = WrittenStreams;
  const struct {
    const char *output;
    WrittenStreams streams;
    const char *fault; // empty: whole
  } cases[] = {
      {"replaced.mp4", W::PictureAndSound, ""},
      {"silent.mp4", W::Picture, ""},
      {"silent_plain.mp4", W::Picture, ""},
      {"audio.mp3", W::Sound, ""},
      {"audio.wav", W::Sound, ""},
      {"longer_a_little.mp4", W::Picture, ""},
      // A stream missing.
      {"silent.mp4", W::PictureAndSound, "输出文件没有音频"},
      {"audio.wav", W::Picture, "输出文件没有画面"},
      // Another length.
      {"silent_short.mp4", W::Picture, "输出文件的画面长 2.0 秒，与源文件的 4.0 秒不符"},
      {"audio_short.wav", W::Sound, "输出文件的音频长 2.0 秒，与源文件的 4.0 秒不符"},
      {"longer_too_much.mp4", W::Picture, "输出文件的画面长 4.8 秒，与源文件的 4.0 秒不符"},
      // Cut off: the header may state the whole length, the data does not.
      {"replaced_cut.mp4", W::PictureAndSound, "*"},
      {"silent_cut.mp4", W::Picture, "*"},
      {"silent_plain_cut.mp4", W::Picture, "*"},
      {"audio_cut.mp3", W::Sound, "*"},
      {"audio_cut.wav", W::Sound, "*"},
      // Not media, or nothing there.
      {"notes.mp4", W::Picture, "输出文件无法作为媒体文件打开"},
      {"missing.mp4", W::Picture, "输出文件无法作为媒体文件打开"},
  };
  const MediaPath source(at("source.mp4"));
  for (const auto &c : cases) {
    const std::optional<QString> fault =
        written_length_fault(MediaPath(at(c.output)), source, c.streams);
    if (QString(c.fault).isEmpty())
      EXPECT_EQ(fault, std::nullopt) << c.output;
    else if (QString(c.fault) == "*")
      EXPECT_TRUE(fault) << c.output;
    else
      EXPECT_EQ(fault, std::optional<QString>(c.fault)) << c.output;
  }
}

TEST_F(WrittenLength, ExtractedSoundIsMeasuredAgainstTheSourcesSoundNotItsPicture) {
  const MediaPath source(at("early_silence.mp4"));
  EXPECT_EQ(written_length_fault(MediaPath(at("early.wav")), source, WrittenStreams::Sound),
            std::nullopt);
  EXPECT_TRUE(written_length_fault(MediaPath(at("audio.wav")), source, WrittenStreams::Sound));
  EXPECT_EQ(written_length_fault(MediaPath(at("silent.mp4")), source, WrittenStreams::Picture),
            std::nullopt);
}

} // namespace
} // namespace avbatch
