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
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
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

// One of ffmpeg's status lines (ended by a CR, as ffmpeg ends them) at the
// media time given by shell expressions for its minutes and seconds.
QString status_line(const QString &minutes, const QString &seconds) {
  return "printf 'frame=%5d fps=25 q=-1.0 size=     256kB time=00:%02d:%02d.00 "
         "bitrate= 800.0kbits/s speed=1.0x    \\r' \"$t\" " +
         minutes + " " + seconds + " >&2";
}

// Stand-ins for ffmpeg that note their process id in pids/ and then, until
// the file "release" appears:
// - hung: sleep;
// - busy: spin the processor, reporting nothing;
// - slow: add a byte to their output now and then, reporting nothing;
// - stuck: print status lines whose media time never moves on;
// - moving: print status lines whose media time moves on;
// - finishing: report some media time, then say that the output is being
//   rewritten (as the MP4 muxer does at the end), and add to their output
//   now and then without another status line.
// Released, they write a finished video and end with status 0.
QString write_stand_in(const TempDir &tmp, const QString &how) {
  QDir().mkpath(tmp.file("pids"));
  const QString release = tmp.file("release");
  const QString until_released = QString("while [ ! -e '%1' ]; do ").arg(release);
  const QString add_a_byte = "printf x >> \"$last\"; sleep 0.2; ";
  QString wait;
  if (how == "hung")
    wait = "exec sleep 60";
  else if (how == "busy")
    wait = until_released + ":; done";
  else if (how == "slow")
    wait = until_released + add_a_byte + "done";
  else if (how == "stuck")
    wait = "t=0; " + until_released + "t=$((t+1)); " + status_line("0", "3") + "; sleep 0.1; done";
  else if (how == "moving")
    wait = "t=0; " + until_released + "t=$((t+1)); " + status_line("$((t/60))", "$((t%60))") +
           "; sleep 0.1; done";
  else if (how == "finishing")
    wait = "for t in 1 2 3; do " + status_line("0", "$t") +
           "; done\n"
           "echo '[mp4 @ 0x5566] Starting second pass: moving the moov atom to the beginning of "
           "the file' >&2\n" +
           until_released + add_a_byte + "done";
  return write_script(tmp.file("tools/" + how), QString("echo $$ > '%1'/$$\n"
                                                        "eval \"last=\\${$#}\"\n%2\n"
                                                        "cat '%3' > \"$last\"\n")
                                                    .arg(tmp.file("pids"), wait, finished_video()));
}

// A tool whose media time has not moved on for the stall limit (120 s; here
// a second) is killed, however busy it keeps or whatever it writes, and its
// job fails with the reason, without advice: re-encoding would not help.
// The temporary files go, and no tool is left running. Each stand-in runs
// one of the four jobs in turn.
TEST_F(ToolOutcomes, AToolWhoseWorkDoesNotMoveOnIsKilledAndItsJobFails) {
  set_stall_limit(1s);
  const QString stand_ins[] = {"hung", "busy", "slow", "stuck"};
  for (int i = 0; i < 4; ++i) {
    const VideoJob &job = JOBS[i];
    SCOPED_TRACE((stand_ins[i] + ", " + job.name).toStdString());
    QDir(tmp.file("pids")).removeRecursively();
    set_ffmpeg_bin(write_stand_in(tmp, stand_ins[i]));
    const QString out = tmp.file(QString("out/%1").arg(job.name));
    QFile::remove(tmp.file("release"));
    // Should the tool be left to run, it is released in the end, so that
    // the test fails instead of waiting for ever.
    std::atomic<bool> ran{false};
    std::thread releaser([&] {
      for (int waited = 0; !ran && waited < 30000; waited += 10)
        QThread::msleep(10);
      if (!ran)
        write_file(tmp.file("release"), "");
    });
    const QString text = job.run(video, out, tone);
    ran = true;
    releaser.join();
    EXPECT_EQ(text, job.failure_line + "clip.mp4\n" + QString::fromUtf8(TOOL_HUNG_TEXT));
    const QStringList left = folder_entries(out);
    EXPECT_EQ(left, expected_leftovers(job, left));
    EXPECT_EQ(running_tool_count(), 0);
    const QStringList pids = folder_entries(tmp.file("pids"));
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(wait_until([&] { return process_ended(pids[0].toLongLong()); }, 5000));
  }
}

// A tool whose media time moves on is never taken for hung however long it
// takes, nor one that rewrites its finished output while it works at it:
// released after three times the stall limit, both finish their job.
TEST_F(ToolOutcomes, AToolWhoseMediaTimeMovesOnIsLeftToFinish) {
  set_stall_limit(1s);
  for (const QString how : {"moving", "finishing"}) {
    SCOPED_TRACE(how.toStdString());
    QFile::remove(tmp.file("release"));
    set_ffmpeg_bin(write_stand_in(tmp, how));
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

// A process the tool started and left in its process group ends with the
// job, whether the job is done or failed.
TEST_F(ToolOutcomes, WhatTheToolLeftRunningEndsWithTheJob) {
  for (const int status : {0, 1}) {
    SCOPED_TRACE(status);
    const QString child = tmp.file(QString("child%1").arg(status));
    set_ffmpeg_bin(write_script(tmp.file(QString("tools/leaving%1").arg(status)),
                                QString("sleep 60 &\necho $! > '%1'\n"
                                        "eval \"last=\\${$#}\"\n"
                                        "cat '%2' > \"$last\"\nexit %3")
                                    .arg(child, finished_video())
                                    .arg(status)));
    const JobResult r = run_mute(video, tmp.file(QString("out%1").arg(status)));
    EXPECT_EQ(r.outcome, status == 0 ? JobOutcome::Done : JobOutcome::Failed)
        << r.log_text.toStdString();
    const qint64 pid = read_lines(child).value(0).toLongLong();
    ASSERT_GT(pid, 0) << "the tool never started its child";
    const bool ended = wait_until([&] { return process_ended(pid); }, 5000);
    if (!ended)
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(ended) << "the tool's child outlived its job";
    EXPECT_EQ(running_tool_count(), 0);
  }
}

// The peak memory of this process in bytes (VmHWM), or nothing where the
// system does not tell it.
std::optional<qint64> peak_memory() {
  for (const QString &line : read_lines("/proc/self/status"))
    if (line.startsWith("VmHWM:"))
      return line.section(':', 1).trimmed().section(' ', 0, 0).toLongLong() * 1024;
  return std::nullopt;
}

// A tool that writes hundreds of megabytes to its error stream takes no
// more memory than a little of it: the job fails with the end of what it
// wrote, the tool's last words.
TEST_F(ToolOutcomes, AToolThatFloodsItsErrorStreamKeepsThePeakMemorySmall) {
  // Writing 5 to clear_refs starts the peak afresh from the memory in use.
  QFile clear("/proc/self/clear_refs");
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
    GTEST_SKIP() << "the system cannot reset a process's peak memory";
  clear.close();
  const std::optional<qint64> before = peak_memory();
  ASSERT_TRUE(before);
  // 12 million lines of 34 bytes.
  constexpr qint64 FLOOD = 34LL * 12 * 1000 * 1000;
  set_ffmpeg_bin(write_script(tmp.file("tools/flood"),
                              QString("yes '[mp4 @ 0x1] Error muxing a packet' | head -c %1 >&2\n"
                                      "echo 'Conversion failed!' >&2\n"
                                      "eval \"last=\\${$#}\"\nprintf x > \"$last\"\nexit 1")
                                  .arg(FLOOD)));
  const QString text = run_mute(video, tmp.file("out"), {VideoMode::Compat}).log_text;
  EXPECT_TRUE(text.startsWith("静音失败（兼容重编码出错）：clip.mp4\n[mp4 @ 0x1] Error muxing a "
                              "packet\n"))
      << text.left(300).toStdString();
  EXPECT_TRUE(text.endsWith("\n[mp4 @ 0x1] Error muxing a packet\nConversion failed!"))
      << text.right(300).toStdString();
  EXPECT_EQ(running_tool_count(), 0);
  const qint64 grown = peak_memory().value_or(0) - *before;
  EXPECT_LT(grown, 64LL * 1024 * 1024) << "the peak grew by " << grown << " bytes";
}

// What the real ffmpeg writes to its error stream re-encoding `video`
// with the H.264 encoder: its banner, the listing of the input and the
// output, the encoder's settings and statistics, its status lines.
QByteArray real_tool_chatter(const QString &video, const QString &out) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-y", "-i", video, "-c:v", "libx264", "-preset", "medium", "-an", out});
  ffmpeg.waitForFinished(-1);
  return ffmpeg.readAllStandardError();
}

// The tool reports the file it writes under its temporary name; the text
// names the output instead. The cause, where the tool's words tell it, comes
// first in the user's words; the tail keeps whole lines and none of the
// tool's banner, listings, status lines or statistics. A full disk or a
// refused permission is no fault of copying the picture: no advice then.
TEST_F(ToolOutcomes, AFailingToolsTextNamesTheCauseTheOutputAndAdvisesOnlyWhereItCouldHelp) {
  const QString out = tmp.file("out");
  const QString output = QDir::toNativeSeparators(QDir(out).filePath("clip.mp4"));
  const QByteArray chatter = real_tool_chatter(video, tmp.file("chatter.mp4"));
  ASSERT_TRUE(chatter.contains("ffmpeg version") && chatter.contains("Stream #0:0") &&
              chatter.contains("frame="))
      << chatter.toStdString();
  write_file(tmp.file("chatter.txt"), chatter);
  // $last: the file the tool writes; $in: the video it reads.
  const struct {
    const char *says;
    const char *cause; // the cause line's text; none when empty
    bool advice;
  } cases[] = {
      {"Error writing trailer of $last: No space left on device", "磁盘空间已满", false},
      {"$last: Disk quota exceeded", "磁盘空间已满", false},
      {"$last: Permission denied", "没有写入权限", false},
      {"$last: Read-only file system", "没有写入权限", false},
      {"$in: Permission denied", "", false},
      {"$in: Invalid data found when processing input", "不是可用的媒体文件", true},
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5566] moov atom not found", "不是可用的媒体文件", true},
      {"[mp4 @ 0x5566] Could not find tag for codec h264 in stream #0, codec not currently "
       "supported in container",
       "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says);
    set_ffmpeg_bin(
        write_script(tmp.file("tools/failing"), QString("eval \"last=\\${$#}\"\nin=\"$7\"\n"
                                                        "printf 'x' > \"$last\"\n"
                                                        "cat '%1' >&2\n"
                                                        "echo \"%2\" >&2\nexit 1")
                                                    .arg(tmp.file("chatter.txt"), c.says)));
    const QString text = shown(run_mute(video, out));
    QString expected = "静音失败（优先保真 copy 出错）：clip.mp4\n";
    if (*c.cause)
      expected += QString("原因：") + c.cause + "\n";
    expected +=
        QString(c.says).replace("$last", output).replace("$in", QDir::toNativeSeparators(video));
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

  // Re-encoding, the tool ends with a long report after the refused write;
  // the text still names the cause and shows the refusal, and none of the
  // tool's banner and listings.
  const ChildOutcome reencoded =
      run_in_child([&] { return mount_small_disk_in_child(small, 32); },
                   [&] {
                     return run_mute(large, small, {VideoMode::Compat}).log_text +
                            "\nleft:" + folder_entries(small).join(',');
                   });
  ASSERT_FALSE(reencoded.skipped) << reencoded.text.toStdString();
  const QString text = reencoded.text;
  EXPECT_TRUE(text.startsWith("静音失败（兼容重编码出错）：large.mp4\n原因：磁盘空间已满\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(shown_mp4 + ": No space left on device")) << text.toStdString();
  for (const char *noise : {"ffmpeg version", "configuration:", "libavutil", "Input #", "Output #",
                            "Stream #", "Metadata:", "Duration:", "frame=", "[libx264 @"})
    EXPECT_FALSE(text.contains(noise)) << noise << " in " << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nleft:")) << text.toStdString();
}

} // namespace
} // namespace avbatch
