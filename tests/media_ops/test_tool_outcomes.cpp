// The video jobs never report a file done that holds no picture, never wait
// for ever on a tool that hangs, and say what went wrong in the user's
// terms: the output file they would have got, and advice only where
// re-encoding could help.

#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/mute_video.h"
#include "media_ops/process_runner.h"
#include "media_ops/replace_audio.h"
#include "media_ops/tool_texts.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace avbatch {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Runs one of the video jobs on `video` into `out_dir`.
struct VideoJob {
  const char *name;
  bool replace;
  bool compat;
  QString failure_line; // the failure text's first line before the video's name
  QString run(const QString &video, const QString &out_dir, const QString &tone) const {
    const VideoMode mode = compat ? VideoMode::Compat : VideoMode::Fidelity;
    if (replace)
      return shown(run_replace(video, tone, out_dir, {mode, 0.5}));
    return shown(run_mute(video, out_dir, {mode}));
  }
};

const VideoJob JOBS[] = {
    {"mute, fidelity", false, false, "静音失败（优先保真 copy 出错）："},
    {"mute, compat", false, true, "静音失败（兼容重编码出错）："},
    {"replace, fidelity", true, false, "替换失败（优先保真 mux 出错）："},
    {"replace, compat", true, true, "替换失败（兼容重编码出错）："},
};

// What a failed job leaves in its folder: nothing, but after a failed run in
// fidelity mode the replacement's temporary audio, as always.
QStringList expected_leftovers(const VideoJob &job, const QStringList &left) {
  if (job.replace && !job.compat && left.size() == 1 && left[0].contains("_tmp_audio_"))
    return left;
  return {};
}

class ToolOutcomes : public ::testing::Test {
protected:
  void SetUp() override {
    VideoSpec spec;
    spec.seconds = 1;
    video = make_video(tmp.file("in/clip.mp4"), spec);
    tone = make_tone(tmp.file("in/tone.wav"), 1);
  }
  void TearDown() override {
    set_ffmpeg_bin(std::nullopt);
    set_stall_limit(DEFAULT_STALL_LIMIT);
  }

  TempDir tmp;
  QString video;
  QString tone;
};

// A recording cut off after its header: MP4 with its index at the front
// and not one byte of picture. Copying it, the tool ends with status 0 and
// writes a file without a picture; re-encoding it, the tool fails.
TEST_F(ToolOutcomes, AVideoThatIsOnlyAHeaderIsNeverReportedDone) {
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
              "sine=duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
              "-movflags", "+faststart", tmp.file("full.mp4")});
  QFile full(tmp.file("full.mp4"));
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QByteArray bytes = full.readAll();
  const qsizetype data = bytes.indexOf("mdat");
  ASSERT_GT(data, 0);
  write_file(tmp.file("in/head.mp4"), bytes.left(data + 4));

  for (const VideoJob &job : JOBS) {
    SCOPED_TRACE(job.name);
    const QString out = tmp.file(QString("out/%1").arg(job.name));
    const QString text = job.run(tmp.file("in/head.mp4"), out, tone);
    const QString first = job.failure_line + "head.mp4\n";
    ASSERT_TRUE(text.startsWith(first)) << text.toStdString();
    if (!job.compat) {
      EXPECT_EQ(text, first + "输出文件没有画面\n" + ADVICE);
    }
    const QStringList left = folder_entries(out);
    EXPECT_EQ(left, expected_leftovers(job, left));
    EXPECT_EQ(running_tool_count(), 0);
  }
}

// Stand-ins for ffmpeg that note their process id in pids/ and then, until
// the file "release" appears: sleep (hung), spin the processor without
// writing (busy), or add to their output now and then (slow). Released,
// they write a finished video and end with status 0.
QString write_idling_tool(const TempDir &tmp, const QString &how) {
  QDir().mkpath(tmp.file("pids"));
  QString wait = "exec sleep 60";
  if (how == "busy")
    wait = QString("while [ ! -e '%1' ]; do :; done").arg(tmp.file("release"));
  else if (how == "slow")
    wait = QString("while [ ! -e '%1' ]; do printf x >> \"$last\"; sleep 0.2; done")
               .arg(tmp.file("release"));
  return write_script(tmp.file("tools/" + how), QString("echo $$ > '%1'/$$\n"
                                                        "eval \"last=\\${$#}\"\n%2\n"
                                                        "cat '%3' > \"$last\"\n")
                                                    .arg(tmp.file("pids"), wait, finished_video()));
}

// A tool that has used no processor time and written nothing for the stall
// limit (120 s; here a second) is killed and its job fails with the reason,
// without advice: re-encoding would not help. The temporary files go.
TEST_F(ToolOutcomes, AHungToolIsKilledAndItsJobFails) {
  set_stall_limit(1s);
  set_ffmpeg_bin(write_idling_tool(tmp, "hung"));
  for (const VideoJob &job : JOBS) {
    SCOPED_TRACE(job.name);
    const QString out = tmp.file(QString("out/%1").arg(job.name));
    EXPECT_EQ(job.run(video, out, tone),
              job.failure_line + "clip.mp4\n" + QString::fromUtf8(TOOL_HUNG_TEXT));
    const QStringList left = folder_entries(out);
    EXPECT_EQ(left, expected_leftovers(job, left));
    EXPECT_EQ(running_tool_count(), 0);
  }
  const QStringList pids = folder_entries(tmp.file("pids"));
  EXPECT_EQ(pids.size(), 4);
  for (const QString &pid : pids)
    EXPECT_TRUE(wait_until([&] { return process_ended(pid.toLongLong()); }, 5000))
        << pid.toStdString();
}

// A tool that works, on the processor or at its output, is never taken for
// hung however long it takes: released after three times the stall limit,
// both finish their job.
TEST_F(ToolOutcomes, ASlowOrBusyToolIsLeftToFinish) {
  set_stall_limit(1s);
  for (const QString how : {"busy", "slow"}) {
    SCOPED_TRACE(how.toStdString());
    QFile::remove(tmp.file("release"));
    set_ffmpeg_bin(write_idling_tool(tmp, how));
    QString text;
    std::thread job([&] { text = run_mute(video, tmp.file("out/" + how)).log_text; });
    ASSERT_TRUE(wait_until([] { return running_tool_count() == 1; }, 30000));
    QThread::msleep(3000);
    write_file(tmp.file("release"), "");
    job.join();
    EXPECT_EQ(text, "静音完成（优先保真）：clip.mp4");
    EXPECT_EQ(folder_entries(tmp.file("out/" + how)), QStringList{"clip.mp4"});
  }
}

// The tool reports the file it writes under its temporary name; the text
// names the output instead. A full disk or a refused permission is no fault
// of copying the picture: no advice then.
TEST_F(ToolOutcomes, AFailingToolsTextNamesTheOutputAndAdvisesOnlyWhereItCouldHelp) {
  const QString out = tmp.file("out");
  const QString output = QDir::toNativeSeparators(QDir(out).filePath("clip.mp4"));
  const struct {
    const char *says;
    bool advice;
  } cases[] = {
      {"No space left on device", false},
      {"Permission denied", false},
      {"Read-only file system", false},
      {"Could not find tag for codec in stream #0", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says);
    set_ffmpeg_bin(write_script(tmp.file("tools/failing"),
                                QString("eval \"last=\\${$#}\"\n"
                                        "printf 'x' > \"$last\"\n"
                                        "echo \"Error writing $last: %1\" >&2\nexit 1")
                                    .arg(c.says)));
    const QString text = shown(run_mute(video, out));
    QString expected =
        "静音失败（优先保真 copy 出错）：clip.mp4\nError writing " + output + ": " + c.says;
    if (c.advice)
      expected += "\n" + ADVICE;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(folder_entries(out), QStringList{});
  }
}

// On a disk that fills up, the real encoder and the real tool fail; the
// message names the output, never the temporary name it was written under,
// and never blames FFmpeg for what the program's own encoder wrote.
TEST_F(ToolOutcomes, AFullDiskNamesTheOutputFile) {
  VideoSpec big;
  big.seconds = 4;
  big.width = 640;
  big.height = 480;
  const QString large = make_video(tmp.file("in/large.mp4"), big);
  const QString small = tmp.file("small");
  ASSERT_TRUE(QDir().mkpath(small));
  const QString shown_wav = "“" + QDir::toNativeSeparators(QDir(small).filePath("large.wav")) + "”";
  const QString shown_mp4 = QDir::toNativeSeparators(QDir(small).filePath("large.mp4"));

  const ChildOutcome extracted =
      run_in_child([&] { return mount_small_disk_in_child(small, 32); },
                   [&] {
                     QString text;
                     try {
                       text = run_extract(large, small, {AudioFormat::Wav}).log_text;
                     } catch (const std::runtime_error &e) {
                       text = QStringLiteral("出错：") + QString::fromUtf8(e.what());
                     }
                     return text + "\nleft:" + folder_entries(small).join(',');
                   });
  if (extracted.skipped)
    GTEST_SKIP() << extracted.text.toStdString();
  EXPECT_TRUE(extracted.text.startsWith("出错：")) << extracted.text.toStdString();
  EXPECT_TRUE(extracted.text.contains(shown_wav)) << extracted.text.toStdString();
  EXPECT_TRUE(extracted.text.contains("磁盘空间已满")) << extracted.text.toStdString();
  EXPECT_FALSE(extracted.text.contains(".avbatch-")) << extracted.text.toStdString();
  EXPECT_FALSE(extracted.text.contains("FFmpeg")) << extracted.text.toStdString();
  EXPECT_TRUE(extracted.text.endsWith("\nleft:")) << extracted.text.toStdString();

  // The replacement's sound, written under its temporary audio name.
  const ChildOutcome replaced =
      run_in_child([&] { return mount_small_disk_in_child(small, 32); },
                   [&] {
                     try {
                       return run_replace(large, make_tone(tmp.file("in/long.wav"), 4), small,
                                          {VideoMode::Compat, 0.5})
                           .log_text;
                     } catch (const std::runtime_error &e) {
                       return QStringLiteral("出错：") + QString::fromUtf8(e.what());
                     }
                   });
  ASSERT_FALSE(replaced.skipped) << replaced.text.toStdString();
  EXPECT_TRUE(replaced.text.startsWith("出错：")) << replaced.text.toStdString();
  EXPECT_TRUE(replaced.text.contains("“" + shown_mp4 + "”")) << replaced.text.toStdString();
  EXPECT_TRUE(replaced.text.contains("磁盘空间已满")) << replaced.text.toStdString();
  EXPECT_FALSE(replaced.text.contains("_tmp_audio_")) << replaced.text.toStdString();

  const ChildOutcome muted = run_in_child(
      [&] { return mount_small_disk_in_child(small, 32); },
      [&] { return shown(run_mute(large, small)) + "\nleft:" + folder_entries(small).join(','); });
  ASSERT_FALSE(muted.skipped) << muted.text.toStdString();
  EXPECT_TRUE(muted.text.startsWith("静音失败（优先保真 copy 出错）：large.mp4\n"))
      << muted.text.toStdString();
  EXPECT_TRUE(muted.text.contains(shown_mp4 + ": No space left on device"))
      << muted.text.toStdString();
  EXPECT_FALSE(muted.text.contains(".avbatch-")) << muted.text.toStdString();
  EXPECT_FALSE(muted.text.contains(ADVICE)) << muted.text.toStdString();
  EXPECT_TRUE(muted.text.endsWith("\nleft:")) << muted.text.toStdString();
}

} // namespace
} // namespace avbatch
