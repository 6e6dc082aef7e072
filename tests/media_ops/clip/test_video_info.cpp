/*
 * Makes small media files with ffmpeg once for the suite, then checks what probing reports of
 * each. The tests share one directory and find files in it by name, so a name in a test's table
 * must match one written by the setup. Sound without a picture is a valid answer with empty
 * fields, while a file that cannot be opened must throw ClipError.
 */
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/video_info.h"
#include "support/test_support.h"

#include <QDir>

#include <utility>

#include <gtest/gtest.h>

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// Gives only the input half of an ffmpeg command; the caller appends the encoder options and the
// output path.
QStringList picture(const QString &size, int rate, double seconds) {
  return {"-f", "lavfi", "-i",
          QString("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
}

class VideoInfoProbe : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    // Both sides are odd, so a size rounded down to even numbers would show as 320x240.
    run_ffmpeg(picture("321x241", 25, 1) + QStringList{"-c:v", "mpeg4", file("odd.mp4")});
    run_ffmpeg(picture("160x120", 25, 1) + QStringList{"-c:v", "libvpx", "-deadline", "realtime",
                                                       "-cpu-used", "8", file("vp8.webm")});
    make_video(file("h264.mp4"));
    // 4 s at 25 fps, then 4 s at 60 fps, joined without encoding again, as
    // a phone records a picture whose rate changes.
    for (const int rate : {25, 60})
      run_ffmpeg(picture("160x120", rate, 4) +
                 QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-video_track_timescale",
                             "1500", file(QString("part%1.mp4").arg(rate))});
    // The concat list names its parts relative to its own directory, so it must lie beside them.
    // At the shared 1500 ticks a second a frame lasts 60 ticks in the first part and 25 in the
    // second.
    write_file(file("parts.txt"), "file 'part25.mp4'\nfile 'part60.mp4'\n");
    run_ffmpeg({"-f", "concat", "-safe", "0", "-i", file("parts.txt"), "-c", "copy",
                file("variable.mp4")});
    make_tone(file("sound.m4a"), 0.5);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString file(const QString &name) { return dir->file(name); }

  static TempDir *dir;
};

TempDir *VideoInfoProbe::dir = nullptr;

// part60.mp4 is the second half of variable.mp4 on its own: its steady 60 fps must not count as
// variable, only the change from 25 to 60.
TEST_F(VideoInfoProbe, DescribesThePicture) {
  const struct {
    const char *name;
    int width, height;
    const char *codec;
    bool variable, mp4;
  } cases[] = {
      {"odd.mp4", 321, 241, "mpeg4", false, true},    {"vp8.webm", 160, 120, "vp8", false, false},
      {"h264.mp4", 320, 240, "h264", false, true},    {"part60.mp4", 160, 120, "h264", false, true},
      {"variable.mp4", 160, 120, "h264", true, true},
  };
  for (const auto &c : cases) {
    // The replacement job reads the picture from the probe that opens the
    // video; it must tell the same.
    for (const auto &[how, info] : {std::pair{"probe_video", probe_video(file(c.name))},
                                    std::pair{"open_video", open_video(file(c.name)).picture()}}) {
      EXPECT_TRUE(info.has_video) << c.name << " " << how;
      EXPECT_EQ(info.width, c.width) << c.name << " " << how;
      EXPECT_EQ(info.height, c.height) << c.name << " " << how;
      EXPECT_EQ(info.codec_name, c.codec) << c.name << " " << how;
      EXPECT_EQ(info.variable_frame_rate, c.variable) << c.name << " " << how;
      EXPECT_EQ(info.mp4_can_hold, c.mp4) << c.name << " " << how;
    }
  }
}

TEST_F(VideoInfoProbe, SoundAloneHasNoPicture) {
  const VideoInfo info = probe_video(file("sound.m4a"));
  EXPECT_FALSE(info.has_video);
  EXPECT_EQ(info.width, 0);
  EXPECT_TRUE(info.codec_name.isEmpty());
  EXPECT_FALSE(info.variable_frame_rate);
  EXPECT_FALSE(info.mp4_can_hold);
}

// One file exists but holds 480 bytes of text, the other is never written.
TEST_F(VideoInfoProbe, FileThatCannotBeOpenedFails) {
  write_file(file("notes.mp4"), QByteArray("not a video\n").repeated(40));
  for (const QString name : {"notes.mp4", "gone.mp4"}) {
    try {
      probe_video(file(name));
      // Reached only when the probe returns; it records the failure and lets the loop go on to the
      // next name.
      ADD_FAILURE() << name.toStdString() << ": no failure";
    } catch (const ClipError &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(name)) << e.what();
    }
  }
}

} // namespace
