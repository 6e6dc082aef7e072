// The three jobs on files made to mislead them, with the real ffmpeg: text
// playlists and scripts under media names (as the video and as the audio),
// one that names itself, and a video whose header claims two hours. Each
// case checks the result or the failure, its message, and what the output
// folder holds afterwards.

#include "media_ops/clip/clip_error.h"
#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/mute_video.h"
#include "media_ops/replace_audio.h"
#include "support/playlist_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <stdexcept>

namespace avbatch {
namespace {

using namespace test;

class HostileMedia : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    media = new TempDir;
    // What the playlists name: four seconds of a 1000 Hz tone with a
    // picture, and the tone alone.
    VideoSpec spec;
    spec.seconds = 4;
    spec.frequency = 1000;
    make_video(media->file("named/named.mp4"), spec);
    make_tone(media->file("named/named.mp3"), 4.0, 44100, 2, 1000);
    VideoSpec good;
    good.seconds = 1;
    make_video(media->file("good.mp4"), good);
    make_tone(media->file("tone.wav"), 10.0, 44100, 2, 440);
  }
  static void TearDownTestSuite() {
    delete media;
    media = nullptr;
  }
  void SetUp() override { set_ffmpeg_bin(std::nullopt); } // the real ffmpeg, by its name

public:
  static TempDir *media;

protected:
  TempDir tmp;
};

TempDir *HostileMedia::media = nullptr;

struct Posing {
  const char *label;
  const char *name; // in the input folder
  const char *demuxer;
  // The text, given the input folder (a script names its file relative to
  // itself: absolute names are refused by the library anyway).
  std::function<QByteArray(const QString &dir)> text;
};

const QList<Posing> &posing_as_videos() {
  static const QList<Posing> rows = {
      {"hls_as_mp4", "hls.mp4", "hls",
       [](const QString &) {
         return hls_playlist(HostileMedia::media->file("named/named.mp4"), 50);
       }},
      {"ffconcat_as_mp4", "concat.mp4", "concat",
       [](const QString &) { return concat_script("named.mp4", 50); }},
      {"hls_naming_itself_as_mkv", "self.mkv", "hls",
       [](const QString &dir) { return hls_naming_itself(dir + "/self.mkv"); }},
  };
  return rows;
}

const QList<Posing> &posing_as_audio() {
  static const QList<Posing> rows = {
      {"hls_as_mp3", "hls.mp3", "hls",
       [](const QString &) {
         return hls_playlist(HostileMedia::media->file("named/named.mp3"), 50);
       }},
      {"ffconcat_as_m4a", "concat.m4a", "concat",
       [](const QString &) { return concat_script("named.mp3", 50); }},
      {"hls_naming_itself_as_mp3", "self.mp3", "hls",
       [](const QString &dir) { return hls_naming_itself(dir + "/self.mp3"); }},
  };
  return rows;
}

// Writes the posing file into `dir`, beside a copy of what it names.
QString make_posing(const Posing &row, const QString &dir) {
  QFile::copy(HostileMedia::media->file("named/named.mp4"), dir + "/named.mp4");
  QFile::copy(HostileMedia::media->file("named/named.mp3"), dir + "/named.mp3");
  const QString path = dir + "/" + row.name;
  write_file(path, row.text(dir));
  return path;
}

// The failure a job throws, as text; empty when it returned instead.
QString failure_of(const std::function<QString()> &job, QString *returned = nullptr) {
  try {
    const QString text = job();
    if (returned)
      *returned = text;
    return {};
  } catch (const std::runtime_error &e) {
    return QString::fromUtf8(e.what());
  }
}

QString refusal(const QString &path, const char *demuxer) {
  return QStringLiteral(
             "无法打开媒体文件%1：不是可用的媒体文件（播放列表、脚本或不支持的格式）（%2: "
             "Format not on whitelist）")
      .arg(clip::quoted_path(path), demuxer);
}

TEST_F(HostileMedia, APlaylistOrScriptGivenAsTheVideoFailsEveryJobAtOnceAndWritesNothing) {
  for (const Posing &row : posing_as_videos()) {
    const QString in = tmp.file(QString("in_%1").arg(row.label));
    QDir().mkpath(in);
    const QString video = make_posing(row, in);
    const QString expected = refusal(video, row.demuxer);
    const struct {
      const char *job;
      std::function<QString(const QString &out)> run;
    } jobs[] = {
        {"extract wav",
         [&](const QString &out) { return run_extract(video, out, {AudioFormat::Wav}).log_text; }},
        {"extract mp3", [&](const QString &out) { return run_extract(video, out).log_text; }},
        {"mute fidelity", [&](const QString &out) { return run_mute(video, out).log_text; }},
        {"mute compat",
         [&](const QString &out) { return run_mute(video, out, {VideoMode::Compat}).log_text; }},
        {"replace fidelity",
         [&](const QString &out) {
           return run_replace(video, media->file("tone.wav"), out).log_text;
         }},
        {"replace compat",
         [&](const QString &out) {
           return run_replace(video, media->file("tone.wav"), out, {VideoMode::Compat}).log_text;
         }},
    };
    for (const auto &j : jobs) {
      const QString out = tmp.file(QString("out_%1_%2").arg(row.label, j.job));
      QString returned;
      EXPECT_EQ(failure_of([&] { return j.run(out); }, &returned), expected)
          << row.label << ", " << j.job << ": returned " << returned.toStdString();
      EXPECT_EQ(folder_entries(out), QStringList{}) << row.label << ", " << j.job;
    }
  }
}

TEST_F(HostileMedia, APlaylistOrScriptGivenAsTheAudioFailsTheReplacementAndLeavesNoFile) {
  for (const Posing &row : posing_as_audio()) {
    const QString in = tmp.file(QString("in_%1").arg(row.label));
    QDir().mkpath(in);
    const QString audio = make_posing(row, in);
    for (const VideoMode video_mode : {VideoMode::Fidelity, VideoMode::Compat}) {
      const char *mode = video_mode == VideoMode::Compat ? "compat" : "fidelity";
      const QString out = tmp.file(QString("out_%1_%2").arg(row.label, mode));
      QString returned;
      EXPECT_EQ(
          failure_of(
              [&] {
                return run_replace(media->file("good.mp4"), audio, out, {video_mode}).log_text;
              },
              &returned),
          refusal(audio, row.demuxer))
          << row.label << ", " << mode << ": returned " << returned.toStdString();
      // No output, and no temporary audio either.
      EXPECT_EQ(folder_entries(out), QStringList{}) << row.label << ", " << mode;
    }
  }
}

// Sets the Duration in a Matroska file's header (a big-endian double in
// milliseconds) to `seconds`.
void claim_length(const QString &path, double seconds) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
  ASSERT_GE(at, 0);
  qToBigEndian(std::bit_cast<quint64>(seconds * 1000.0), bytes.data() + at + 3);
  f.seek(0);
  f.write(bytes);
}

TEST_F(HostileMedia, AVideoWhoseHeaderClaimsTwoHoursGetsABedAndFadeAsLongAsItsPicture) {
  VideoSpec spec;
  spec.seconds = 5;
  const QString video = make_video(tmp.file("in/cut_off.mkv"), spec);
  claim_length(video, 7200);
  ASSERT_NEAR(probe_duration(video), 7200, 1) << "the header claims two hours";

  const QString out = tmp.file("out");
  EXPECT_EQ(run_replace(video, media->file("tone.wav"), out).log_text,
            QStringLiteral("替换完成（优先保真）：cut_off.mp4"));
  EXPECT_EQ(folder_entries(out), QStringList{"cut_off.mp4"});
  const QString result = tmp.file("out/cut_off.mp4");
  EXPECT_NEAR(probe_audio_duration(result), 5.0, 0.15);
  // The fade ends with the picture: loud in the middle, nearly silent in
  // the last fifth of a second.
  const double middle = rms_level(result, 2.0, 1.0);
  ASSERT_GT(middle, 0.05);
  EXPECT_LT(rms_level(result, 4.75, 0.2), middle * 0.2);

  // Its own sound is extracted as long as it is, and its silent copy too.
  EXPECT_EQ(run_extract(video, tmp.file("wav"), {AudioFormat::Wav}).log_text,
            QStringLiteral("提取完成：cut_off.wav"));
  EXPECT_NEAR(probe_duration(tmp.file("wav/cut_off.wav")), 5.0, 0.1);
  EXPECT_EQ(run_mute(video, tmp.file("mute")).log_text,
            QStringLiteral("静音完成（优先保真）：cut_off.mp4"));
  EXPECT_NEAR(probe_duration(tmp.file("mute/cut_off.mp4")), 5.0, 0.15);
}

} // namespace
} // namespace avbatch
