// Whether a file under an output's name is a finished result of a source:
// real media made by ffmpeg, results cut off as a kill or a power cut leaves
// them.

#include "media_ops/finished_result.h"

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

class FinishedResult : public ::testing::Test {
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
    // Extracted by the job, which marks its files with their video; the
    // same sound written by ffmpeg alone carries no mark.
    extract(source, "mp3", "audio.mp3");
    extract(source, "wav", "audio.wav");
    run_ffmpeg({"-i", source, "-vn", "-c:a", "pcm_s16le", at("unmarked.wav")});
    extract(test::make_video(at("twin/source.mp4"), seconds(4.0)), "wav", "twin.wav");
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

TempDir *FinishedResult::dir = nullptr;

TEST_F(FinishedResult, OnlyACompleteFileWithTheKindsStreamsAndTheSourcesLengthPasses) {
  using K = ResultKind;
  const struct {
    const char *output;
    ResultKind kind;
    bool finished;
  } cases[] = {
      {"replaced.mp4", K::Replacement, true},
      {"silent.mp4", K::SilentCopy, true},
      {"silent_plain.mp4", K::SilentCopy, true},
      {"audio.mp3", K::ExtractedAudio, true},
      {"audio.wav", K::ExtractedAudio, true},
      {"longer_a_little.mp4", K::SilentCopy, true},
      // The wrong streams for the kind.
      {"replaced.mp4", K::SilentCopy, false},
      {"replaced.mp4", K::ExtractedAudio, false},
      {"silent.mp4", K::Replacement, false},
      {"audio.wav", K::Replacement, false},
      {"audio.wav", K::SilentCopy, false},
      // Sound of the same length without the source's mark, or with
      // another video's.
      {"unmarked.wav", K::ExtractedAudio, false},
      {"twin.wav", K::ExtractedAudio, false},
      // Another length: the result of another source.
      {"silent_short.mp4", K::SilentCopy, false},
      {"audio_short.wav", K::ExtractedAudio, false},
      {"longer_too_much.mp4", K::SilentCopy, false},
      // Cut off: the header may state the whole length, the data does not.
      {"replaced_cut.mp4", K::Replacement, false},
      {"silent_cut.mp4", K::SilentCopy, false},
      {"silent_plain_cut.mp4", K::SilentCopy, false},
      {"audio_cut.mp3", K::ExtractedAudio, false},
      {"audio_cut.wav", K::ExtractedAudio, false},
      // Not media, or nothing there.
      {"notes.mp4", K::SilentCopy, false},
      {"missing.mp4", K::SilentCopy, false},
  };
  const MediaPath source(at("source.mp4"));
  for (const auto &c : cases)
    EXPECT_EQ(is_finished_result(MediaPath(at(c.output)), source, c.kind), c.finished)
        << c.output << " as kind " << int(c.kind);
}

TEST_F(FinishedResult, ExtractedSoundIsMeasuredAgainstTheSourcesSoundNotItsPicture) {
  const MediaPath source(at("early_silence.mp4"));
  EXPECT_TRUE(is_finished_result(MediaPath(at("early.wav")), source, ResultKind::ExtractedAudio));
  // As long as the picture, not as the sound.
  EXPECT_FALSE(is_finished_result(MediaPath(at("audio.wav")), source, ResultKind::ExtractedAudio));
  EXPECT_TRUE(is_finished_result(MediaPath(at("silent.mp4")), source, ResultKind::SilentCopy));
}

TEST_F(FinishedResult, NothingPassesForASourceThatCannotBeRead) {
  EXPECT_FALSE(is_finished_result(MediaPath(at("silent.mp4")), MediaPath(at("notes.mp4")),
                                  ResultKind::SilentCopy));
  EXPECT_FALSE(is_finished_result(MediaPath(at("audio.wav")), MediaPath(at("silent.mp4")),
                                  ResultKind::ExtractedAudio));
}

} // namespace
} // namespace avbatch
