#include "media_ops/extract_audio.h"

#include "media_ops/planned_jobs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace avbatch {
namespace {

using namespace test;

using test::folder_entries;
QJsonObject only_audio_stream(const QString &path) {
  const auto streams = probe_streams(path, "audio");
  if (streams.size() != 1)
    throw std::runtime_error("expected one audio stream");
  return streams.front();
}

// The pitch of the test videos' own sound.
constexpr double OWN_PITCH = 700;

VideoSpec spec_of(double seconds, bool audio = true, int channels = 2) {
  VideoSpec spec;
  spec.seconds = seconds;
  spec.audio = audio;
  spec.channels = channels;
  spec.frequency = int(OWN_PITCH);
  return spec;
}

class ExtractAudio : public ::testing::Test {
protected:
  TempDir dir;
  QString out = dir.file("out");
};

TEST_F(ExtractAudio, WavIs16BitPcmAt44100WhenNoRateIsGiven) {
  const QString video = make_video(dir.file("Clip.MKV"), spec_of(2.0));
  // A WAV takes no bitrate, so even a meaningless one does no harm.
  const JobResult r = run_extract(video, out, {AudioFormat::Wav, "abc"});
  EXPECT_EQ(r.outcome, JobOutcome::Done);
  EXPECT_EQ(r.written.value_or(MediaPath()).text(), QDir(out).filePath("Clip.wav"));
  EXPECT_EQ(r.log_text, QStringLiteral("提取完成：Clip.wav"));

  const QString wav = QDir(out).filePath("Clip.wav");
  const QJsonObject s = only_audio_stream(wav);
  EXPECT_EQ(s["codec_name"].toString(), "pcm_s16le");
  EXPECT_EQ(s["sample_rate"].toString(), "44100");
  EXPECT_EQ(s["channels"].toInt(), 2);
  EXPECT_NEAR(probe_duration(wav), probe_duration(video), 0.05);
  EXPECT_EQ(folder_entries(out), QStringList{"Clip.wav"});
  // The video's own sound, at its own pitch.
  EXPECT_NEAR(dominant_frequency(wav, 0.5, 1.0), OWN_PITCH, OWN_PITCH * 0.02);
  EXPECT_NEAR(rms_level(wav, 0.5, 1.0), rms_level(video, 0.5, 1.0), 0.01);
}

TEST_F(ExtractAudio, Mp3AtTheGivenBitrateAndRate) {
  const QString video = make_video(dir.file("Trip.mp4"), spec_of(2.0));
  EXPECT_EQ(run_extract(video, out, {AudioFormat::Mp3, "128k", 22050}).log_text,
            QStringLiteral("提取完成：Trip.mp3"));

  const QString mp3 = QDir(out).filePath("Trip.mp3");
  const QJsonObject s = only_audio_stream(mp3);
  EXPECT_EQ(s["codec_name"].toString(), "mp3");
  EXPECT_EQ(s["sample_rate"].toString(), "22050");
  EXPECT_EQ(s["bit_rate"].toString(), "128000");
  EXPECT_NEAR(dominant_frequency(mp3, 0.5, 1.0), OWN_PITCH, OWN_PITCH * 0.02);
}

TEST_F(ExtractAudio, MonoStaysMono) {
  const QString video = make_video(dir.file("mono.mp4"), spec_of(1.0, true, 1));
  run_extract(video, out);
  const QJsonObject s = only_audio_stream(QDir(out).filePath("mono.mp3"));
  EXPECT_EQ(s["channels"].toInt(), 1);
  EXPECT_EQ(s["sample_rate"].toString(), "44100");
  EXPECT_EQ(s["bit_rate"].toString(), "192000");
}

TEST_F(ExtractAudio, VideoWithoutSoundIsSkippedAndWritesNothing) {
  const QString video = make_video(dir.file("quiet.mp4"), spec_of(1.0, false));
  const QString nested = dir.file("out/deeper");
  const JobResult r = run_extract(video, nested);
  EXPECT_EQ(r.outcome, JobOutcome::Skipped);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.log_text, QStringLiteral("跳过（无音轨）：quiet.mp4"));
  EXPECT_TRUE(QFileInfo(nested).isDir());
  EXPECT_TRUE(folder_entries(nested).isEmpty());
}

TEST_F(ExtractAudio, ExtractingTwiceGivesTheSameName) {
  const QString video = make_video(dir.file("v.mp4"), spec_of(1.0));
  EXPECT_EQ(run_extract(video, out).log_text, QStringLiteral("提取完成：v.mp3"));
  EXPECT_EQ(run_extract(video, out).log_text, QStringLiteral("提取完成：v.mp3"));
  EXPECT_EQ(folder_entries(out), QStringList{"v.mp3"});
}

TEST_F(ExtractAudio, JobsOfOneBatchNeverShareAnOutput) {
  // Two videos with one stem, in one batch: the claims keep them apart.
  QDir(dir.path()).mkpath("a");
  QDir(dir.path()).mkpath("b");
  const QString a = make_video(dir.file("a/Clip.mp4"), spec_of(1.0));
  const QString b = make_video(dir.file("b/Clip.mkv"), spec_of(1.0));
  const QList<JobResult> results =
      run_all(plan_extract_jobs({MediaPath(a), MediaPath(b)}, MediaPath(out), {}));
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[0].log_text, QStringLiteral("提取完成：Clip.mp3"));
  EXPECT_EQ(results[1].log_text, QStringLiteral("提取完成：Clip_1.mp3"));
  EXPECT_EQ(folder_entries(out), QStringList({"Clip.mp3", "Clip_1.mp3"}));
}

TEST_F(ExtractAudio, FailuresNameTheFileAndLeaveNoOutput) {
  const QString good = make_video(dir.file("good.mp4"), spec_of(1.0));
  write_file(dir.file("empty.mp4"), {});
  write_file(dir.file("notes.mkv"), QByteArray("not a video\n").repeated(100));
  // A video whose audio track names a codec the libraries do not know.
  VideoSpec aac = spec_of(1.0);
  aac.audio_codec = "aac";
  const QString odd = make_video(dir.file("odd.mkv"), aac);
  QFile f(odd);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  ASSERT_TRUE(bytes.contains("A_AAC"));
  write_file(odd, bytes.replace("A_AAC", "A_ZZZ"));

  struct Case {
    const char *why;
    QString video;
    QString bitrate;
    int rate;
    QString in_message;
  };
  const QList<Case> cases{
      {"empty file", dir.file("empty.mp4"), "192k", 44100, "empty.mp4"},
      {"text file", dir.file("notes.mkv"), "192k", 44100, "notes.mkv"},
      {"missing file", dir.file("gone.mp4"), "192k", 44100, "gone.mp4"},
      {"undecodable audio", odd, "192k", 44100, "odd.mkv"},
      {"bitrate the encoder refuses", good, "abc", 44100, "abc"},
      {"negative sample rate", good, "192k", -8000, "-8000"},
  };
  for (const Case &c : cases) {
    try {
      run_extract(c.video, out, {AudioFormat::Mp3, c.bitrate, c.rate});
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.in_message)) << c.why << ": " << e.what();
    }
    EXPECT_TRUE(folder_entries(out).isEmpty()) << c.why;
  }
}

} // namespace
} // namespace avbatch
