// A job's fingerprint: the same for the same work wherever the files lie,
// another one as soon as anything that shapes the output differs.

#include "media_ops/job_fingerprint.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

class JobFingerprint : public ::testing::Test {
protected:
  TempDir tmp;
  MediaPath video, song, other_song;

  void SetUp() override {
    VideoSpec spec;
    spec.seconds = 1;
    video = MediaPath(make_video(tmp.file("a/clip.mp4"), spec));
    song = MediaPath(make_tone(tmp.file("a/song.mp3"), 1.0));
    other_song = MediaPath(make_tone(tmp.file("a/other.mp3"), 1.0, 44100, 2, 660));
  }

  JobSpec replace(const MediaPath &v, const MediaPath &s, const ReplaceOptions &o = {}) const {
    return ReplaceSpec{v, {s}, {MediaPath(tmp.file("out/clip.mp4"))}, o};
  }
};

TEST_F(JobFingerprint, AnythingThatShapesTheOutputChangesIt) {
  const QString base = job_fingerprint(replace(video, song));
  EXPECT_EQ(base.size(), 64);
  EXPECT_EQ(job_fingerprint(replace(video, song)), base);

  ReplaceOptions compat;
  compat.mode = VideoMode::Compat;
  ReplaceOptions louder;
  louder.sound.loudness_lufs = -14;
  ReplaceOptions faded;
  faded.fade_out_sec = 3;
  ReplaceOptions late;
  late.sound.start_sec = 0.5;
  const struct {
    const char *what;
    JobSpec spec;
  } others[] = {
      {"other music", replace(video, other_song)},
      {"the compat mode", replace(video, song, compat)},
      {"a loudness", replace(video, song, louder)},
      {"another fade", replace(video, song, faded)},
      {"a start point", replace(video, song, late)},
      {"a silent copy of the same video", MuteSpec{video, {}, {}}},
      {"an extraction of the same video", ExtractSpec{video, {}, {}}},
  };
  for (const auto &o : others)
    EXPECT_NE(job_fingerprint(o.spec), base) << o.what;
}

TEST_F(JobFingerprint, SettingsThatCannotChangeTheFileLeaveIt) {
  ExtractOptions wav;
  wav.format = AudioFormat::Wav;
  ExtractOptions wav_other_bitrate = wav;
  wav_other_bitrate.bitrate = "320k";
  EXPECT_EQ(job_fingerprint(ExtractSpec{video, {}, wav}),
            job_fingerprint(ExtractSpec{video, {}, wav_other_bitrate}));
  ExtractOptions mp3_192, mp3_bare;
  mp3_192.bitrate = "192k";
  mp3_bare.bitrate = "192";
  EXPECT_EQ(job_fingerprint(ExtractSpec{video, {}, mp3_192}),
            job_fingerprint(ExtractSpec{video, {}, mp3_bare}));
  ReplaceOptions own_gain_unused;
  own_gain_unused.sound.original_gain_db = 6; // the own sound is not kept
  EXPECT_EQ(job_fingerprint(replace(video, song, own_gain_unused)),
            job_fingerprint(replace(video, song)));
  // Where the output goes is no part of what it holds.
  EXPECT_EQ(job_fingerprint(MuteSpec{video, {MediaPath(tmp.file("x/1.mp4"))}, {}}),
            job_fingerprint(MuteSpec{video, {MediaPath(tmp.file("y/2.mp4"))}, {}}));
}

// The source is known by its content: a moved copy is the same source, a
// file of the same name and size with other content is another.
TEST_F(JobFingerprint, TheSourceIsKnownByItsContentNotItsPath) {
  const MediaPath moved(tmp.file("b/elsewhere.mp4"));
  QDir().mkpath(tmp.file("b"));
  ASSERT_TRUE(QFile::copy(video.qt_text(), moved.qt_text()));
  EXPECT_EQ(source_identity(moved), source_identity(video));
  EXPECT_EQ(job_fingerprint(MuteSpec{moved, {}, {}}), job_fingerprint(MuteSpec{video, {}, {}}));

  // Same size and date, one byte changed near the end: a loop recorder
  // without a clock writing a new recording over the old one.
  QFile f(moved.qt_text());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-30);
  ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
  f.close();
  ASSERT_TRUE(source_identity(moved));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 size = f.size();
  f.seek(size - 10);
  const char byte = f.read(1).at(0);
  f.seek(size - 10);
  f.write(QByteArray(1, char(byte ^ 0x5a)));
  f.flush();
  ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
  f.close();
  ASSERT_EQ(QFileInfo(moved.qt_text()).size(), size);
  EXPECT_NE(source_identity(moved), source_identity(video));
  EXPECT_NE(job_fingerprint(MuteSpec{moved, {}, {}}), job_fingerprint(MuteSpec{video, {}, {}}));

  EXPECT_FALSE(source_identity(MediaPath(tmp.file("missing.mp4"))));
  EXPECT_FALSE(source_identity(MediaPath(tmp.file("a"))));
}

TEST_F(JobFingerprint, IdentitiesReadBackFromTheirText) {
  const std::optional<SourceIdentity> id = source_identity(video);
  ASSERT_TRUE(id);
  EXPECT_EQ(SourceIdentity::from_text(id->text()), id);
  for (const char *bad : {"", "12", "x:abc", "-1:", "12:zz"})
    EXPECT_FALSE(SourceIdentity::from_text(bad)) << bad;
}

} // namespace
} // namespace avbatch
