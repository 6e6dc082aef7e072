#include "media_ops/mute_video.h"

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/tool_texts.h"
#include "media_ops/tools_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::ADVICE;
using test::run_mute;
using test::shown;
using test::TempDir;

using test::folder_entries;
using test::read_lines;

// Each test names its own tool; afterwards nothing is located.
class MuteVideo : public ::testing::Test {
protected:
  // Without this reset a later test could inherit the path of a tool inside this test's temporary
  // folder.
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }

  // A fake ffmpeg (see write_recording_tool), located as the program's tool.
  QString fake_tool(int status, const QString &stderr_file = {}) {
    // Locating the tool is a side effect of this call, which is why the tests ignore the returned
    // path.
    return test::locate_recording_tool(tmp.file("tools/ffmpeg"), args_log, status, stderr_file);
  }

  // Must stay declared before args_log, whose initializer already uses it; members are initialized
  // in order of declaration.
  TempDir tmp;
  QString args_log = tmp.file("args.log");
};

// The limit is 800 characters. A last line longer than that loses its beginning, while earlier
// lines are added only if they fit completely together with their line breaks.
TEST(ErrorTail, TrimmedThenItsLast800CharactersOfALineTooLongForIt) {
  EXPECT_EQ(error_tail(""), "");
  EXPECT_EQ(error_tail(" \n\t "), "");
  EXPECT_EQ(error_tail("\n  short error\n\n"), "short error");
  const QString long_text = QString(900, 'a') + QString(800, 'b');
  EXPECT_EQ(error_tail(long_text + "\n"), QString(800, 'b'));
  // A character outside the BMP counts once and is never cut in half.
  const QString smile = QString::fromUtf8("😀");
  // Each of these characters takes two UTF-16 units in a QString, so 800 of them are the 1600
  // units expected below. A cut counted in units would keep only 400.
  QString smiles;
  for (int i = 0; i < 1000; ++i)
    smiles += smile;
  EXPECT_EQ(error_tail(smiles), smiles.right(1600));
  // Lines before the last are taken whole or not at all.
  const QString last(790, 'c');
  // "it fits", a line break and 790 letters make 798 characters, within the limit. The next case
  // needs 18 + 1 + 790 = 809, so its first line is dropped entirely and not shortened.
  EXPECT_EQ(error_tail("it fits\n" + last), "it fits\n" + last);
  EXPECT_EQ(error_tail("too long, left out\n" + last), last);
}

// ffmpeg's banner, its listings of the streams and what it prints on every
// run say nothing of what went wrong; the tool's own complaints stay, in
// their order.
TEST(ErrorTail, LeavesOutTheBannerTheListingsAndTheRoutineLines) {
  const QString text =
      "ffmpeg version 6.1 Copyright (c) 2000-2023 the FFmpeg developers\n"
      "  built with gcc 12 (Debian 12.2.0-14)\n"
      "  configuration: --prefix=/usr --enable-gpl --enable-libx264\n"
      "  libavutil      58. 29.100 / 58. 29.100\n"
      "  libavcodec     60. 31.102 / 60. 31.102\n"
      "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\n"
      "  Metadata:\n"
      "    major_brand     : isom\n"
      "  Duration: 00:00:01.00, start: 0.000000, bitrate: 100 kb/s\n"
      "  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 320x241, 25 fps\n"
      "    Metadata:\n"
      "      handler_name    : VideoHandler\n"
      "Stream mapping:\n"
      "  Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))\n"
      "Press [q] to stop, [?] for help\n"
      "[libx264 @ 0x5577] using cpu capabilities: MMX2 SSE2Fast SSSE3 SSE4.2 AVX\n"
      "[libx264 @ 0x5577] height not divisible by 2 (320x241)\n"
      "Output #0, mp4, to 'out.mp4':\n"
      "  Metadata:\n"
      "    encoder         : Lavf60.16.100\n"
      "  Stream #0:0(und): Video: h264, yuv420p, 320x240, q=2-31, 25 fps\n"
      "frame=   10 fps=0.0 q=-1.0 size=       0kB time=00:00:00.40 bitrate=   0.0kbits/s\n"
      "[mp4 @ 0x5566] Starting second pass: moving the moov atom to the beginning of the file\n"
      "Error writing trailer of out.mp4: No space left on device\n"
      "frame=   25 fps=0.0 q=-1.0 Lsize=       0kB time=00:00:01.00 bitrate=   0.0kbits/s\n"
      "video:30kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
      "unknown\n"
      "[libx264 @ 0x5577] frame I:1     Avg QP:20.00  size:  7637\n"
      "[libx264 @ 0x5577] kb/s:161.31\n"
      "Conversion failed!\n";
  // The encoder's prefix alone can't decide what is dropped: of its four lines here, the one about
  // the height stays, while the processor features and the two closing statistics go. The muxer's
  // "Starting second pass" line counts as worth keeping.
  EXPECT_EQ(error_tail(text),
            "[libx264 @ 0x5577] height not divisible by 2 (320x241)\n"
            "[mp4 @ 0x5566] Starting second pass: moving the moov atom to the beginning of the "
            "file\n"
            "Error writing trailer of out.mp4: No space left on device\n"
            "Conversion failed!");
}

// What every input of the tool is preceded by: the local file protocol and
// the demuxers of the accepted extensions only, so that a playlist or a
// script is refused instead of followed.
#define MEDIA_ONLY                                                                                 \
  "-protocol_whitelist", "file", "-format_whitelist",                                              \
      "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav"

// The vectors are compared whole because order matters to ffmpeg: options before -i apply to the
// input, so the whitelists must precede it, and those after it apply to the output. Only compat
// sets a pixel format and quality, as a copied stream is not encoded.
TEST(MuteVideoCommand, CompatAndFidelityVectors) {
  EXPECT_EQ(mute_video_command("/t/ffmpeg", "/in/a b.mkv", "/out/a b.mp4", true),
            (QStringList{"/t/ffmpeg", "-y", MEDIA_ONLY, "-i", "/in/a b.mkv", "-c:v", "libx264",
                         "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-an",
                         "-map_metadata", "0", "-movflags", "+faststart", "/out/a b.mp4"}));
  EXPECT_EQ(mute_video_command("ffmpeg", "in.mkv", "out.mp4", false),
            (QStringList{"ffmpeg", "-y", MEDIA_ONLY, "-i", "in.mkv", "-c:v", "copy", "-an",
                         "-map_metadata", "0", "-movflags", "+faststart", "out.mp4"}));
}

TEST_F(MuteVideo, RealVideoInItsOwnFolderBothModes) {
  set_ffmpeg_bin(std::nullopt); // the bare name, found on the search path
  QDir().mkpath(tmp.file("src"));
  // MPEG-4 Part 2 pictures: copying keeps them, re-encoding makes H.264.
  test::VideoSpec spec;
  spec.seconds = 1.0;
  spec.video_codec = "mpeg4";
  const QString video = test::make_video(tmp.file("src/Talk.mkv"), spec);

  // The output folder is the source's own, so the stem gets "_mute". The second run finds that
  // name taken and adds "_1" instead of overwriting it.
  EXPECT_EQ(run_mute(video, tmp.file("src")).log_text, "静音完成（优先保真）：Talk_mute.mp4");
  EXPECT_EQ(run_mute(video, tmp.file("src"), {VideoMode::Compat}).log_text,
            "静音完成（兼容重编码）：Talk_mute_1.mp4");

  const struct {
    QString name;
    QString codec;
  } outputs[] = {{"Talk_mute.mp4", "mpeg4"}, {"Talk_mute_1.mp4", "h264"}};
  for (const auto &o : outputs) {
    SCOPED_TRACE(o.name.toStdString());
    const QString out = tmp.file("src/" + o.name);
    const auto video_streams = test::probe_streams(out, "video");
    ASSERT_EQ(video_streams.size(), 1);
    // The codec tells the modes apart: mpeg4 shows that the picture was copied, h264 that it was
    // encoded again.
    EXPECT_EQ(video_streams[0]["codec_name"].toString(), o.codec);
    EXPECT_EQ(video_streams[0]["pix_fmt"].toString(), QString("yuv420p"));
    EXPECT_TRUE(test::probe_streams(out, "audio").isEmpty());
    EXPECT_NEAR(test::probe_duration(out), 1.0, 0.1);
  }
  EXPECT_EQ(folder_entries(tmp.file("src")),
            (QStringList{"Talk.mkv", "Talk_mute.mp4", "Talk_mute_1.mp4"}))
      << "no temporary file is left";
}

TEST_F(MuteVideo, OutputFolderIsCreatedAndTheModePicksTheVector) {
  fake_tool(0);
  const QString video = tmp.file("in/Talk.MOV");
  test::write_file(video, "source");
  const struct {
    const char *mode;
    VideoMode video_mode;
    // Length of the whole logged command, the tool itself included: 22 with the encoder's options
    // and 16 with a plain copy.
    int elements;
    const char *text;
  } cases[] = {{"compat", VideoMode::Compat, 22, "静音完成（兼容重编码）：Talk.mp4"},
               {"fidelity", VideoMode::Fidelity, 16, "静音完成（优先保真）：Talk_1.mp4"}};
  for (const auto &c : cases) {
    const QString out_dir = tmp.file("new/deeper/out");
    EXPECT_EQ(run_mute(video, out_dir, {c.video_mode}).log_text, QString::fromUtf8(c.text))
        << "mode " << c.mode;
    // The log has to hold the latest run alone, or the second case would count both commands.
    const QStringList args = read_lines(args_log);
    ASSERT_EQ(args.size(), c.elements) << "mode " << c.mode;
    // Index 7 follows the tool, -y, the four whitelist words and -i, and is the same in both
    // modes.
    EXPECT_EQ(args[7], QDir::toNativeSeparators(video));
    // The tool writes beside the output under a temporary .mp4 name.
    EXPECT_TRUE(args.last().startsWith(QDir::toNativeSeparators(out_dir) + QDir::separator()));
    EXPECT_TRUE(args.last().endsWith(".mp4"));
    // Once the job has returned, the temporary name is gone and the result stands under its final
    // name.
    EXPECT_FALSE(QFile::exists(args.last()));
  }
  EXPECT_EQ(folder_entries(tmp.file("new/deeper/out")), (QStringList{"Talk.mp4", "Talk_1.mp4"}));
}

TEST_F(MuteVideo, FailureTextsCarryTheErrorTailAndInFidelityTheAdvice) {
  const QString video = tmp.file("Talk.mkv");
  test::write_file(video, "source");
  QString error_text = "  \n";
  for (int i = 0; error_text.size() < 5000; ++i)
    error_text += QString("[line %1] Error while muxing\n").arg(i, 4, 10, QChar('0'));
  // After the 3 leading characters, 161 lines of 31 with their breaks reach 4994, so the cut
  // leaves six characters of the next line, "[line ".
  error_text = error_text.left(5000);
  error_text += "\n\n";
  test::write_file(tmp.file("stderr.txt"), error_text.toUtf8());
  // Whole lines of 30 characters after a last one cut short: as many as fit
  // in 800 characters.
  const QStringList lines = error_text.trimmed().split('\n');
  // Trimming leaves "[line" as the last line. With 25 whole lines before it that is 25 * 31 + 5 =
  // 780 characters; one more line would make 811.
  const QString tail = lines.mid(lines.size() - 26).join('\n');
  ASSERT_LE(tail.size(), 800);
  ASSERT_GT(tail.size() + 31, 800);
  test::write_file(tmp.file("empty.txt"), "");

  const struct {
    VideoMode mode;
    const char *stderr_file;
    QString expected;
  } cases[] = {
      {VideoMode::Compat, "stderr.txt", "静音失败（兼容重编码出错）：Talk.mkv\n" + tail},
      {VideoMode::Fidelity, "stderr.txt",
       "静音失败（优先保真 copy 出错）：Talk.mkv\n" + tail + "\n" + ADVICE},
      {VideoMode::Compat, "empty.txt", "静音失败（兼容重编码出错）：Talk.mkv\n"},
      {VideoMode::Fidelity, "empty.txt", "静音失败（优先保真 copy 出错）：Talk.mkv\n\n" + ADVICE},
  };
  for (const auto &c : cases) {
    // The tool is set up again for each case because its error output differs. With an empty one
    // the message still ends its first line with a break, so in fidelity mode a blank line
    // precedes the advice.
    fake_tool(1, tmp.file(c.stderr_file));
    const QString out_dir = tmp.file("out");
    const JobResult r = run_mute(video, out_dir, {c.mode});
    EXPECT_EQ(r.outcome, JobOutcome::Failed);
    EXPECT_EQ(shown(r), c.expected) << c.stderr_file;
    // The tool wrote a broken file before failing; nothing of it is left.
    EXPECT_TRUE(folder_entries(out_dir).isEmpty())
        << folder_entries(out_dir).join(", ").toStdString();
  }
}

// A tool that runs and exits with an error gives a result marked Failed, but one that can't be
// started makes the job throw, so callers must handle both.
TEST_F(MuteVideo, ToolThatCannotStartIsAFailureAndLeavesNoOutput) {
  set_ffmpeg_bin(tmp.file("nowhere/ffmpeg"));
  const QString video = tmp.file("Talk.mkv");
  test::write_file(video, "source");
  try {
    run_mute(video, tmp.file("out"));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(tmp.file("nowhere/ffmpeg"))) << e.what();
  }
  EXPECT_TRUE(folder_entries(tmp.file("out")).isEmpty());
}

// Names are settled while planning, before either job runs, so looking at the folder alone would
// give both videos Talk.mp4. The planner must also count names already given out in the same
// batch.
TEST_F(MuteVideo, TwoVideosOfOneStemInOneBatchGetTwoNames) {
  fake_tool(0);
  const MediaPath a(tmp.file("in/Talk.mkv")), b(tmp.file("in2/Talk.mov"));
  test::write_file(a.text(), "source");
  test::write_file(b.text(), "source");
  // The second job never takes the first's name, though the first has not
  // written its file when it is planned.
  const QList<JobResult> results =
      test::run_all(plan_mute_jobs({a, b}, MediaPath(tmp.file("out")), {}));
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[0].log_text, "静音完成（优先保真）：Talk.mp4");
  EXPECT_EQ(results[1].log_text, "静音完成（优先保真）：Talk_1.mp4");
  // The path in the result must agree with the name in the log text, since callers find the file
  // through it.
  EXPECT_EQ(results[1].written.value_or(MediaPath()).text(), tmp.file("out/Talk_1.mp4"));
}

} // namespace
} // namespace avbatch
