/*
 * Checks what opening and reading media files gives for sound, silent, broken and oddly named
 * inputs. The tests make their inputs in the fixture's folder, open them with open_video or
 * open_audio, and pull samples through read_all. Failure comes at two stages: a file with nothing
 * usable throws ClipError from the open call, while a track that cannot be decoded still opens and
 * throws once it is read or encoded.
 */
#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

class MediaFile : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so file names need to be unique only within one
  // test.
  TempDir dir;
};

TEST_F(MediaFile, VideoWithSoundHasItsLengthAndAudioTrack) {
  const VideoClip video = open_video(make_video(dir.file("v.mp4")));
  ASSERT_TRUE(video.duration());
  EXPECT_NEAR(*video.duration(), 2.0, 0.1);
  ASSERT_TRUE(video.audio());
  EXPECT_NEAR(video.audio()->duration(), 2.0, 0.1);
  EXPECT_EQ(video.audio()->channels(), 2);
  EXPECT_EQ(video.audio()->sample_rate(), 44100);
  const auto samples = read_all(video.audio(), 44100, 2);
  // Two seconds at 44100 Hz make 88200 frames; the count may be off by up to 1024.
  EXPECT_NEAR(double(frames(samples, 2)), 88200, 1024);
  EXPECT_GT(peak(samples, 0, samples.size()), 0.05f);
}

TEST_F(MediaFile, SilentVideoHasNoAudioTrack) {
  VideoSpec spec;
  spec.seconds = 1.0;
  spec.audio = false;
  const QString path = make_video(dir.file("quiet.mkv"), spec);
  const VideoClip video = open_video(path);
  ASSERT_TRUE(video.duration());
  EXPECT_NEAR(*video.duration(), 1.0, 0.1);
  EXPECT_FALSE(video.audio());
  EXPECT_THROW(open_audio(path), ClipError);
}

TEST_F(MediaFile, FilesWithoutMediaFailNamingTheFile) {
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(7);
  QByteArray noise(65536, 0);
  for (auto &b : noise)
    b = char(random());
  write_file(dir.file("empty.mp4"), {});
  write_file(dir.file("notes.mkv"), QByteArray("just some notes\nnot a video\n").repeated(40));
  write_file(dir.file("noise.mov"), noise);
  QDir(dir.path()).mkdir("folder.mp4");

  // gone.mp4 is never created, and folder.mp4 is a directory.
  for (const QString name : {"empty.mp4", "notes.mkv", "noise.mov", "folder.mp4", "gone.mp4"}) {
    try {
      open_video(dir.file(name));
      ADD_FAILURE() << name.toStdString() << ": opened";
    } catch (const ClipError &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(name)) << e.what();
    }
    EXPECT_THROW(open_audio(dir.file(name)), ClipError) << name.toStdString();
  }
}

TEST_F(MediaFile, UndecodableAudioFailsWhenReadButKeepsTheVideosLength) {
  // The audio track names a codec the libraries do not know.
  VideoSpec spec;
  spec.seconds = 1.0;
  spec.audio_codec = "aac";
  const QString path = make_video(dir.file("odd.mkv"), spec);
  // Both names have five bytes, so the sizes and offsets stored in the Matroska file still hold.
  patch_file(path, "A_AAC", "A_ZZZ");

  const VideoClip video = open_video(path);
  ASSERT_TRUE(video.duration());
  EXPECT_NEAR(*video.duration(), 1.0, 0.1);
  ASSERT_TRUE(video.audio());
  try {
    read_all(video.audio(), 44100, 2);
    ADD_FAILURE() << "decoded an unknown codec";
  } catch (const ClipError &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("odd.mkv")) << e.what();
  }
  EXPECT_THROW(encode(video.audio(), dir.file("odd.mp3")), ClipError);
  // A failed encode must leave no output file behind.
  EXPECT_FALSE(QFile::exists(dir.file("odd.mp3")));
}

TEST_F(MediaFile, DamagedAudioDataFailsInsteadOfWritingSilence) {
  // An audio file whose every sample frame is overwritten with noise.
  const QString path = make_tone(dir.file("damaged.m4a"), 1.0, 44100, 2);
  QByteArray bytes = read_bytes(path);
  const qsizetype mdat = bytes.indexOf("mdat");
  ASSERT_GT(mdat, 4);
  // An MP4 box starts with a four-byte big-endian size, then its type, and the size counts those
  // eight bytes too. With "mdat" at 100 and size 50, the box starts at 96 and its payload runs
  // from 104 to 145.
  const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + mdat - 4);
  ASSERT_LE(mdat - 4 + size, bytes.size());
  std::mt19937 random(3);
  for (qsizetype i = mdat + 4; i < mdat - 4 + size; ++i)
    bytes[i] = char(random());
  write_file(path, bytes);

  // Opening stands outside the expectation: only the payload was overwritten, so the failure must
  // come from reading.
  const ClipPtr clip = open_audio(path);
  EXPECT_THROW(read_all(clip, 44100, 2), ClipError);
}

TEST_F(MediaFile, PathsThatLookLikeUrlsAreOpenedAsFiles) {
  const QString path = make_tone(dir.file("concat:a.wav"), 0.5, 8000, 1);
  EXPECT_EQ(read_all(open_audio(path), 8000, 1).size(), 4000u);
}

} // namespace
