// What the program learns of files it has written: whether a video the tool
// wrote holds a picture.

#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/written_video.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

TEST(WrittenVideoFault, APictureWithFramesIsNeededAndInAReplacementSoundToo) {
  TempDir dir;
  VideoSpec silent;
  silent.seconds = 1;
  silent.audio = false;
  VideoSpec with_sound;
  with_sound.seconds = 1;
  const QString both = make_video(dir.file("both.mp4"), with_sound);
  make_video(dir.file("silent.mp4"), silent);
  make_tone(dir.file("sound.m4a"), 1);
  // What the tool writes when it copies a video that holds only its header.
  QFile full(both);
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QByteArray bytes = full.readAll();
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc", "-frames:v", "0", dir.file("empty.mp4")});
  // A picture stream without a single frame, beside sound: copied from a
  // video cut off after its header (its index at the front) into Matroska.
  run_ffmpeg({"-i", both, "-c", "copy", "-movflags", "+faststart", dir.file("front.mp4")});
  QFile front(dir.file("front.mp4"));
  ASSERT_TRUE(front.open(QIODevice::ReadOnly));
  const QByteArray front_bytes = front.readAll();
  write_file(dir.file("head.mp4"), front_bytes.left(front_bytes.indexOf("mdat") + 4));
  run_ffmpeg({"-i", dir.file("head.mp4"), "-i", dir.file("sound.m4a"), "-map", "0:v:0", "-map",
              "1:a:0", "-c", "copy", dir.file("no_frames.mkv")});
  // And the other way round: a picture with sound that has no frame.
  run_ffmpeg({"-i", both, "-i", dir.file("head.mp4"), "-map", "0:v:0", "-map", "1:a:0", "-c",
              "copy", dir.file("no_sound_frames.mkv")});
  write_file(dir.file("text.mp4"), "not a video at all");
  write_file(dir.file("cut.mp4"), bytes.left(bytes.size() / 3));

  const struct {
    const char *file;
    bool with_sound;
    std::optional<QString> fault;
  } cases[] = {
      {"both.mp4", true, std::nullopt},
      {"silent.mp4", false, std::nullopt},
      {"silent.mp4", true, "输出文件没有声音"},
      {"no_sound_frames.mkv", false, std::nullopt},
      {"no_sound_frames.mkv", true, "输出文件没有声音"},
      {"sound.m4a", false, "输出文件没有画面"},
      {"empty.mp4", false, "输出文件没有画面"},
      {"no_frames.mkv", false, "输出文件没有画面"},
      {"text.mp4", false, "输出文件无法读取，不是完整的视频"},
      {"cut.mp4", false, "输出文件无法读取，不是完整的视频"},
      {"missing.mp4", false, "没有生成输出文件"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(written_video_fault(dir.file(c.file), c.with_sound), c.fault)
        << c.file << (c.with_sound ? " with sound" : "");
}

} // namespace
