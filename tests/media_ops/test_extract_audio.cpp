#include "media_ops/extract_audio.h"

#include "media_ops/job_fingerprint.h"
#include "media_ops/jobs_support.h"
#include "media_ops/result_mark.h"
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

AudioFormat read_format(const QString &name) {
  return audio_format_named(name).value();
}

QByteArray bytes_of(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only the same job's own result, unchanged since it was written, is
// replaced; anything else under the name (the user's own song beside the
// video, the result trimmed in an editor, another video's result, a link)
// is kept and the new file numbered on past it.
TEST_F(ExtractAudio, ReplacesOnlyTheSameJobsUnchangedResult) {
  const QString song = make_video(dir.file("in/song.mp4"), spec_of(1.0));
  VideoSpec other_spec = spec_of(1.0);
  other_spec.frequency = 440;
  const QString other = make_video(dir.file("elsewhere/song.mkv"), other_spec);
  for (const QString fmt : {"mp3", "wav"}) {
    SCOPED_TRACE(fmt.toStdString());
    const QString in = dir.file("in");
    auto named = [&](const QString &stem) {
      return MediaPath(QDir(in).filePath(stem + "." + fmt));
    };
    auto done = [&](const QString &stem) { return "提取完成：" + stem + "." + fmt; };
    auto fingerprint = [&](const QString &video) {
      return job_fingerprint(ExtractSpec{MediaPath(video), {}, {read_format(fmt)}});
    };
    const QByteArray users_own = "the user's own song";
    write_file(named("song").text(), users_own);

    // Into the video's own folder, beside the user's song.
    EXPECT_EQ(run_extract(song, in, {read_format(fmt)}).log_text, done("song_1"));
    EXPECT_EQ(bytes_of(named("song").text()), users_own);
    EXPECT_TRUE(is_finished_result(named("song_1"), fingerprint(song)));
    EXPECT_FALSE(is_finished_result(named("song_1"), fingerprint(other)));
    EXPECT_FALSE(is_finished_result(named("song"), fingerprint(song)));

    // Again: its own unchanged result is replaced.
    EXPECT_EQ(run_extract(song, in, {read_format(fmt)}).log_text, done("song_1"));
    QStringList left{"song." + fmt, "song.mp4", "song_1." + fmt};
    left.sort();
    EXPECT_EQ(folder_entries(in), left);

    // Trimmed in an editor that kept the mark along: the user's now.
    const QByteArray trimmed = bytes_of(named("song_1").text()).remove(200, 400);
    write_file(named("song_1").text(), trimmed);
    EXPECT_EQ(run_extract(song, in, {read_format(fmt)}).log_text, done("song_2"));
    EXPECT_EQ(bytes_of(named("song_1").text()), trimmed);

    // Another video of the same name: no file there is its own.
    EXPECT_EQ(run_extract(other, in, {read_format(fmt)}).log_text, done("song_3"));
    EXPECT_NEAR(dominant_frequency(named("song_3").text(), 0.2, 0.6), 440, 440 * 0.02);
    EXPECT_NEAR(dominant_frequency(named("song_2").text(), 0.2, 0.6), OWN_PITCH, OWN_PITCH * 0.02);
    EXPECT_EQ(bytes_of(named("song").text()), users_own);

    // A link to the video's own result is no result of its own.
    const QString linked = dir.file("linked_" + fmt);
    QDir().mkpath(linked);
    ASSERT_TRUE(QFile::link(named("song_2").text(), QDir(linked).filePath("song." + fmt)));
    EXPECT_EQ(run_extract(song, linked, {read_format(fmt)}).log_text, done("song_1"));
    EXPECT_TRUE(QFileInfo(QDir(linked).filePath("song." + fmt)).isSymLink());

    for (const char *stem : {"song", "song_1", "song_2", "song_3"})
      QFile::remove(named(stem).text());
  }
}

// Planned while the name was free, the job looks again just before its file
// takes the name: what another program wrote there meanwhile is kept, while
// the same video's own result is replaced.
TEST_F(ExtractAudio, AFileThatAppearsWhileTheJobRunsIsKeptUnlessItIsItsOwn) {
  const QString video = make_video(dir.file("in/talk.mp4"), spec_of(1.0));
  const MediaPath plain(dir.file("out/talk.mp3"));
  // The video's own earlier result, made aside.
  ASSERT_EQ(run_extract(video, dir.file("aside")).log_text, "提取完成：talk.mp3");
  const QByteArray own = bytes_of(dir.file("aside/talk.mp3"));

  const struct {
    const char *why;
    QByteArray appears;
    QString text;
    QStringList left;
  } cases[] = {
      {"a foreign file",
       "written by another program",
       "提取完成：talk_1.mp3",
       {"talk.mp3", "talk_1.mp3"}},
      {"its own result cut short",
       own.left(own.size() / 2),
       "提取完成：talk_1.mp3",
       {"talk.mp3", "talk_1.mp3"}},
      {"its own result", own, "提取完成：talk.mp3", {"talk.mp3"}},
  };
  for (const auto &c : cases) {
    QDir(dir.file("out")).removeRecursively();
    const OutputTarget target =
        plan_extract_target(video, plain, {}, std::make_shared<OutputClaims>());
    ASSERT_EQ(target.path, plain) << c.why;
    write_file(plain.text(), c.appears);
    EXPECT_EQ(run(ExtractSpec{video, target, {}}).log_text, c.text) << c.why;
    EXPECT_EQ(folder_entries(dir.file("out")), c.left) << c.why;
    if (c.left.size() == 2)
      EXPECT_EQ(bytes_of(plain.text()), c.appears) << c.why;
    else
      EXPECT_EQ(bytes_of(plain.text()), own) << c.why;
  }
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
  // A bitrate the encoder cannot take fails the job with its reason; what to
  // type instead is each front end's to say.
  const JobResult bad_bitrate = run_extract(good, out, {AudioFormat::Mp3, "abc", 44100});
  EXPECT_EQ(bad_bitrate.outcome, JobOutcome::Failed);
  EXPECT_EQ(bad_bitrate.fail_reason, FailReason::BadBitrate);
  EXPECT_EQ(bad_bitrate.advice, Advice::BitrateForm);
  EXPECT_EQ(bad_bitrate.log_text, QStringLiteral("出错：比特率“abc”无效："));
  EXPECT_TRUE(folder_entries(out).isEmpty());
}

} // namespace
} // namespace avbatch
