// The video jobs on pictures that real devices make: odd sizes, variable
// frame rates, HEVC from MKV, and codecs MP4 cannot hold.

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/mute_video.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/replace_audio.h"
#include "media_ops/tool_texts.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

// testsrc pictures with the given codec options, no audio.
QString make_picture(const QString &path, const QString &source, const QStringList &codec) {
  QStringList args{"-f", "lavfi", "-i", source};
  // The codec options must stand before the path, as ffmpeg applies them to the output file that
  // follows.
  run_ffmpeg(args << codec << path);
  return path;
}

int counted_frames(const QString &path) {
  QProcess p;
  // With -count_frames ffprobe reads the stream through and counts, instead of trusting a figure
  // stated in the container. The csv form without a prefix leaves a bare number; no output at all
  // becomes 0 and fails the comparison.
  p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                      "stream=nb_read_frames", "-of", "csv=p=0", path});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
}

class PictureJobs : public ::testing::Test {
protected:
  void SetUp() override { set_ffmpeg_bin(QStandardPaths::findExecutable("ffmpeg")); }
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }
  TempDir tmp;
  // Initialised from tmp, so it must stay declared after it.
  QString out = tmp.file("out");
};

TEST_F(PictureJobs, AnOddSizedPictureIsScaledToEvenInCompatMode) {
  // The picture is yuv444p because 4:2:0 halves both sides and x264 refuses odd sizes with it.
  // Compat's yuv420p output therefore needs 321x241 brought down to 320x240.
  const QString video =
      make_picture(tmp.file("phone.mkv"), "testsrc=size=321x241:rate=25:duration=1",
                   {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
  const QString tone = make_tone(tmp.file("tone.mp3"), 1.0);
  EXPECT_EQ(run_mute(video, out, {VideoMode::Compat}).log_text,
            "静音完成（兼容重编码）：phone.mp4");
  // A second folder keeps the name phone.mp4 free; in the first one the mute job has already taken
  // it.
  EXPECT_EQ(run_replace(video, tone, tmp.file("out2"), {VideoMode::Compat, 0.5}).log_text,
            "替换完成（兼容重编码）：phone.mp4");
  for (const QString &made : {tmp.file("out/phone.mp4"), tmp.file("out2/phone.mp4")}) {
    const QJsonObject v = probe_streams(made, "video").front();
    EXPECT_EQ(v["width"].toInt(), 320);
    EXPECT_EQ(v["height"].toInt(), 240);
    EXPECT_EQ(v["codec_name"].toString(), "h264");
  }
}

// 1 s at 25 fps then 1 s at 60 fps, as phones record.
TEST_F(PictureJobs, AVariableFrameRateKeepsEveryFrameInCompatMode) {
  // Both pieces share the same codec settings, since they are joined below by copying packets and
  // must suit one stream header.
  const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  make_picture(tmp.file("a.mp4"), "testsrc=size=320x240:rate=25:duration=1", x264);
  make_picture(tmp.file("b.mp4"), "testsrc=size=320x240:rate=60:duration=1", x264);
  write_file(tmp.file("list.txt"), "file 'a.mp4'\nfile 'b.mp4'\n");
  run_ffmpeg({"-f", "concat", "-safe", "0", "-i", tmp.file("list.txt"), "-c", "copy",
              tmp.file("vfr.mp4")});
  // 25 frames and 60 frames make 85. The source is checked first, for its count and for being seen
  // as variable, so that the same count in the output proves something: a constant rate would
  // repeat or drop frames.
  ASSERT_EQ(counted_frames(tmp.file("vfr.mp4")), 85);
  ASSERT_TRUE(picture_of(tmp.file("vfr.mp4")).variable_frame_rate);
  EXPECT_EQ(run_mute(tmp.file("vfr.mp4"), out, {VideoMode::Compat}).log_text,
            "静音完成（兼容重编码）：vfr.mp4");
  EXPECT_EQ(counted_frames(tmp.file("out/vfr.mp4")), 85);
}

TEST_F(PictureJobs, HevcCopiedFromMkvIsTaggedHvc1) {
  const QString video =
      make_picture(tmp.file("rip.mkv"), "testsrc=size=320x240:rate=25:duration=1",
                   {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error"});
  EXPECT_EQ(run_mute(video, out).log_text, "静音完成（优先保真）：rip.mp4");
  // Left to itself ffmpeg tags copied HEVC in MP4 as hev1, which Apple's players do not accept.
  EXPECT_EQ(probe_streams(tmp.file("out/rip.mp4"), "video").front()["codec_tag_string"].toString(),
            "hvc1");
}

// Fidelity cannot copy such pictures into MP4: the job says why at once and
// writes nothing, not even the replacement's temporary audio.
TEST_F(PictureJobs, APictureMp4CannotHoldFailsAtOnceInFidelityMode) {
  const QString video = make_picture(tmp.file("old.wmv"), "testsrc=size=320x240:rate=25:duration=1",
                                     {"-c:v", "wmv2"});
  const QString tone = make_tone(tmp.file("tone.mp3"), 1.0);
  const QString reason = "此视频编码（wmv2）不能原样放入 MP4";
  EXPECT_EQ(shown(run_mute(video, out)),
            "静音失败（优先保真 copy 出错）：old.wmv\n" + reason + "\n" + ADVICE);
  EXPECT_EQ(shown(run_replace(video, tone, out, {VideoMode::Fidelity, 0.5})),
            "替换失败（优先保真 mux 出错）：old.wmv\n" + reason + "\n" + ADVICE);
  // Both failed jobs were given this folder, so one check covers the two. The tone lies beside it,
  // not in it.
  EXPECT_EQ(folder_entries(out), QStringList{});
  // Compat re-encodes it.
  EXPECT_EQ(run_mute(video, out, {VideoMode::Compat}).log_text, "静音完成（兼容重编码）：old.mp4");
}

TEST(PictureAdjust, OrdinaryPicturesLeaveTheCommandAsItWas) {
  // A picture with nothing to correct: even sides, constant rate, H.264 that MP4 can hold. It must
  // add no arguments in either mode.
  clip::VideoInfo plain;
  plain.has_video = true;
  plain.width = 1280;
  plain.height = 720;
  plain.codec_name = "h264";
  plain.mp4_can_hold = true;
  for (bool compat : {false, true})
    EXPECT_EQ(picture_adjust(plain, compat).args(), QStringList{});
  clip::VideoInfo odd_vfr_hevc = plain;
  odd_vfr_hevc.height = 405;
  odd_vfr_hevc.variable_frame_rate = true;
  odd_vfr_hevc.codec_name = "hevc";
  // Compat needs no hvc1 tag, as its result is H.264. The scale rounds each side down to even, so
  // 405 becomes 404, and the last two options keep the source's frame times instead of forcing an
  // even rate.
  EXPECT_EQ(picture_adjust(odd_vfr_hevc, true).args(),
            (QStringList{"-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-vsync", "vfr",
                         "-enc_time_base", "-1"}));
  // A copied picture cannot be filtered or retimed, so the odd height and variable rate add
  // nothing here; only the tag remains.
  EXPECT_EQ(picture_adjust(odd_vfr_hevc, false).args(), (QStringList{"-tag:v", "hvc1"}));
  // The extra arguments go right after the video codec, among the output options, and leave the
  // rest of the command in its order.
  EXPECT_EQ(mute_video_command("ffmpeg", "in.mkv", "out.mp4", false, {"-tag:v", "hvc1"}),
            (QStringList{"ffmpeg", "-y", "-protocol_whitelist", "file", "-format_whitelist",
                         "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav", "-i", "in.mkv",
                         "-c:v", "copy", "-tag:v", "hvc1", "-an", "-map_metadata", "0", "-movflags",
                         "+faststart", "out.mp4"}));
}

} // namespace
} // namespace avbatch
