// The clip layer's failures tell the user, in Chinese, which file and why,
// with the libraries' own text after the reason in brackets.

#include "clip_support.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

extern "C" {
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace avbatch;
using namespace avbatch::clip;
using namespace avbatch::test;

namespace {

// The message of the ClipError that `action` throws, or a note that it threw
// none.
QString failure_of(const std::function<void()> &action) {
  try {
    action();
  } catch (const ClipError &e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("(no failure)");
}

// A reason of the libraries' own: the Chinese reason, then their text in
// brackets.
bool reason_with_own_text(const QString &message, const QString &reason) {
  const qsizetype at = message.indexOf(reason + QStringLiteral("（"));
  return at >= 0 && message.endsWith(QStringLiteral("）")) &&
         message.size() > at + reason.size() + 2;
}

class ClipMessages : public ::testing::Test {
protected:
  TempDir dir;
};

TEST_F(ClipMessages, CommonCausesAreToldInChinese) {
  write_file(dir.file("zero.mp4"), {});
  write_file(dir.file("notes.mp4"), QByteArray("just some notes\n").repeated(64));
  QDir(dir.path()).mkdir("folder.mkv");
  // A file with a subtitle stream alone.
  write_file(dir.file("words.srt"), "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
  run_ffmpeg({"-i", dir.file("words.srt"), dir.file("words.mkv")});
  VideoSpec silent;
  silent.seconds = 0.5;
  silent.audio = false;
  make_video(dir.file("silent.mp4"), silent);
  // An audio track in a codec the libraries do not know.
  VideoSpec odd;
  odd.seconds = 0.5;
  odd.audio_codec = "aac";
  make_video(dir.file("odd.mkv"), odd);
  patch_file(dir.file("odd.mkv"), "A_AAC", "A_ZZZ");

  const struct {
    const char *name;
    std::function<void(const QString &)> action;
    const char *reason;
    bool own_text; // the libraries gave a reason of their own
  } cases[] = {
      {"zero.mp4", [](const QString &p) { open_video(p); }, "不是媒体文件，或文件已损坏", true},
      {"notes.mp4", [](const QString &p) { open_video(p); }, "不是媒体文件，或文件已损坏", true},
      {"gone.mp4", [](const QString &p) { open_video(p); }, "文件不存在", true},
      {"folder.mkv", [](const QString &p) { open_audio(p); }, "这是文件夹，不是文件", false},
      {"words.mkv", [](const QString &p) { open_video(p); }, "没有音频或视频流", false},
      {"silent.mp4", [](const QString &p) { open_audio(p); }, "没有音轨", false},
      {"odd.mkv", [](const QString &p) { read_all(open_audio(p), 44100, 2); }, "不支持此编码格式",
       true},
  };
  for (const auto &c : cases) {
    const QString path = dir.file(c.name);
    const QString message = failure_of([&] { c.action(path); });
    EXPECT_TRUE(message.contains(quoted_path(path))) << c.name << ": " << message.toStdString();
    if (c.own_text)
      EXPECT_TRUE(reason_with_own_text(message, c.reason))
          << c.name << ": " << message.toStdString();
    else
      EXPECT_TRUE(message.contains(c.reason)) << c.name << ": " << message.toStdString();
  }
}

TEST_F(ClipMessages, ReasonsForTheLibrariesCodes) {
  const struct {
    int code;
    const char *reason;
  } cases[] = {
      {AVERROR_INVALIDDATA, "不是媒体文件，或文件已损坏"},
      {AVERROR(ENOENT), "文件不存在"},
      {AVERROR(EACCES), "没有访问权限"},
      {AVERROR(ENOSPC), "磁盘空间已满"},
      {AVERROR_DECODER_NOT_FOUND, "不支持此编码格式"},
      {AVERROR_ENCODER_NOT_FOUND, "不支持此编码格式"},
      {AVERROR_STREAM_NOT_FOUND, "文件中没有音频或视频流"},
      {AVERROR_EXTERNAL, "处理失败"},
  };
  for (const auto &c : cases) {
    const QString reason = av_error_reason(c.code);
    EXPECT_EQ(reason, QString::fromUtf8(c.reason) + "（" + av_error_text(c.code) + "）")
        << reason.toStdString();
  }
  EXPECT_EQ(
      system_error_reason(std::make_error_code(std::errc::no_space_on_device)),
      "磁盘空间已满（" +
          QString::fromLocal8Bit(std::make_error_code(std::errc::no_space_on_device).message()) +
          "）");
}

TEST_F(ClipMessages, FileThatMayNotBeReadIsToldSo) {
  const QString path = make_tone(dir.file("locked.wav"), 0.2, 8000, 1);
  ASSERT_TRUE(QFile::setPermissions(path, {}));
  // The folder itself may be entered by anyone, so that only the file's own
  // permission stands in the way.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::ExeOther));
  const ChildOutcome outcome = run_in_child(
      [] {
#ifdef Q_OS_UNIX
        // The superuser reads every file: drop to an ordinary user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
          return QStringLiteral("cannot drop the superuser's rights");
#endif
        return QString();
      },
      [&] { return failure_of([&] { open_audio(path); }); });
  if (outcome.skipped)
    GTEST_SKIP() << outcome.text.toStdString();
  EXPECT_TRUE(outcome.text.contains(quoted_path(path))) << outcome.text.toStdString();
  EXPECT_TRUE(reason_with_own_text(outcome.text, "没有访问权限")) << outcome.text.toStdString();
}

TEST_F(ClipMessages, FullDiskIsToldSo) {
  // A tiny file system of its own, mounted in a child process's private
  // view of the mounts, so that nothing outside the test sees it.
  const ClipPtr tone = open_audio(make_tone(dir.file("tone.wav"), 3.0, 44100, 2));
  const QString small = dir.file("small");
  ASSERT_TRUE(QDir().mkpath(small));
  const QString out = QDir(small).filePath("out.wav");
  const ChildOutcome outcome = run_in_child([&] { return mount_small_disk_in_child(small, 64); },
                                            [&] {
                                              EncodeOptions wav;
                                              wav.codec = "pcm_s16le";
                                              return failure_of([&] { encode(tone, out, wav); });
                                            });
  if (outcome.skipped)
    GTEST_SKIP() << outcome.text.toStdString();
  EXPECT_TRUE(outcome.text.contains(quoted_path(out))) << outcome.text.toStdString();
  EXPECT_TRUE(reason_with_own_text(outcome.text, "磁盘空间已满")) << outcome.text.toStdString();
}

} // namespace
