// The extraction's formats besides MP3 and WAV: the sound copied as it is
// into the container its codec fits, FLAC, the speech form, and every track.

#include "media_ops/extract_audio.h"

#include "media_ops/jobs_support.h"
#include "media_ops/result_mark.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace avbatch {
namespace {

using namespace test;

// Silence, then a tone from ONSET_SEC: where the sound starts is where the
// first loud sample is, in the source and in what was extracted of it.
constexpr double ONSET_SEC = 0.3;
constexpr double SOURCE_SEC = 2.0;
constexpr int RATE = 44100; // decode_audio's

QString make_source(const QString &path, const QStringList &audio_args, int sample_rate = 48000,
                    const QStringList &video_args = {"-c:v", "libx264", "-pix_fmt", "yuv420p"}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  run_ffmpeg(QStringList{"-f", "lavfi", "-i",
                         QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(SOURCE_SEC),
                         "-f", "lavfi", "-i",
                         QStringLiteral("aevalsrc='if(gt(t,%1),0.5*sin(2*PI*440*t),0)'"
                                        ":s=%2:c=stereo:d=%3")
                             .arg(ONSET_SEC)
                             .arg(sample_rate)
                             .arg(SOURCE_SEC)} +
             video_args + audio_args + QStringList{"-shortest", path});
  return path;
}

// The index of the first sample louder than a quiet hiss; -1 for none.
long onset_of(const std::vector<float> &samples) {
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) > 0.05)
      return long(i);
  return -1;
}

// What ffmpeg says while decoding the whole file; empty when it plays.
QString decoding_errors(const QString &path) {
  QProcess p;
  p.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-f", "null", "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardError()).trimmed() +
         (p.exitCode() != 0 ? QStringLiteral("exit %1").arg(p.exitCode()) : QString());
}

struct CopyCase {
  const char *name;       // the source's file name
  QStringList audio_args; // how its sound is encoded
  const char *written;    // the name of the copy
  const char *codec;      // the copy's codec as ffprobe names it
  int frame;              // samples of one of its frames at 44100 Hz, or more
  int sample_rate = 48000;
};

// The extraction table: every codec's copy lands in its container, plays,
// lasts as long as the source's sound and starts where it starts, within one
// frame (edit lists, priming samples and pre-skips kept).
TEST(ExtractCopy, EachCodecGoesAsItIsIntoItsContainer) {
  TempDir dir;
  const std::vector<CopyCase> cases{
      {"aac.mp4", {"-c:a", "aac"}, "aac.m4a", "aac", 1024},
      {"mp3.mkv", {"-c:a", "libmp3lame"}, "mp3.mp3", "mp3", 1152},
      {"mp3-in-mp4.mp4", {"-c:a", "libmp3lame"}, "mp3-in-mp4.mp3", "mp3", 1152},
      {"opus.webm",
       {"-c:a", "libopus", "-c:v", "libvpx", "-deadline", "realtime"},
       "opus.opus",
       "opus",
       960},
      {"vorbis.mkv", {"-c:a", "libvorbis"}, "vorbis.ogg", "vorbis", 2048},
      {"flac.mkv", {"-c:a", "flac"}, "flac.flac", "flac", 4608},
      {"ac3.mkv", {"-c:a", "ac3"}, "ac3.ac3", "ac3", 1536},
      {"eac3.mkv", {"-c:a", "eac3"}, "eac3.eac3", "eac3", 1536},
      {"pcm.mov", {"-c:a", "pcm_s16le"}, "pcm.wav", "pcm_s16le", 64},
      {"pcm-avi.avi", {"-c:a", "pcm_s16le"}, "pcm-avi.wav", "pcm_s16le", 64},
      {"pcm24.mkv", {"-c:a", "pcm_s24le"}, "pcm24.wav", "pcm_s24le", 64},
      {"twos.mov", {"-c:a", "pcm_s16be"}, "twos.mka", "pcm_s16be", 64},
      {"alac.mov", {"-c:a", "alac"}, "alac.m4a", "alac", 4096},
      {"mp2.mkv", {"-c:a", "mp2"}, "mp2.mka", "mp2", 1152},
      // A sound that starts after the picture, and a file that starts at 1 s.
      {"late.mp4", {"-c:a", "aac", "-af", "asetpts=PTS+0.5/TB"}, "late.m4a", "aac", 1024},
      {"offset.mkv", {"-c:a", "aac", "-output_ts_offset", "1"}, "offset.m4a", "aac", 1024},
  };
  for (const CopyCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = make_source(dir.file(QStringLiteral("in/") + c.name), c.audio_args);
    const QString out = dir.file(QStringLiteral("out"));
    const JobResult r = run_extract(MediaPath(source), MediaPath(out), {AudioFormat::Copy});
    ASSERT_EQ(r.log_text, QStringLiteral("提取完成：") + c.written);
    const QString written = QDir(out).filePath(c.written);
    const QList<QJsonObject> streams = probe_streams(written, "audio");
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams.front()["codec_name"].toString(), c.codec);
    EXPECT_EQ(probe_streams(written, "video").size(), 0);
    EXPECT_EQ(decoding_errors(written), QString());

    const std::vector<float> before = decode_audio(source, 0, -1);
    const std::vector<float> after = decode_audio(written, 0, -1);
    const long frame = c.frame;
    EXPECT_NEAR(double(after.size()), double(before.size()), frame)
        << "seconds " << after.size() / double(RATE) << " for " << before.size() / double(RATE);
    EXPECT_NEAR(double(onset_of(after)), double(onset_of(before)), frame)
        << "onset " << onset_of(after) << " for " << onset_of(before);
    // Its start keeps its place against the start of the file.
    const auto start_of = [](const QJsonObject &stream) {
      return stream["start_time"].toString().toDouble();
    };
    const QJsonObject sound = probe_streams(source, "audio").front();
    const double file_start =
        std::min(start_of(sound), start_of(probe_streams(source, "video").front()));
    EXPECT_NEAR(start_of(streams.front()), start_of(sound) - file_start, double(frame) / RATE);
  }
}

// A codec that none of the containers takes fails the job with the reason,
// and nothing is written.
TEST(ExtractCopy, ACodecNoContainerTakesFailsWithTheReason) {
  TempDir dir;
  const QString source =
      make_source(dir.file("qt.mov"), {"-c:a", "adpcm_ima_qt", "-ac", "1"}, 22050);
  const QString out = dir.file("out");
  const JobResult r = run_extract(MediaPath(source), MediaPath(out), {AudioFormat::Copy});
  EXPECT_EQ(r.outcome, JobOutcome::Failed);
  EXPECT_EQ(r.fail_reason, FailReason::SoundNotCopyable);
  EXPECT_EQ(r.log_text, QStringLiteral("提取失败（原样复制出错）：qt.mov\n原因：adpcm_ima_qt "
                                       "编码的音频无法原样放入 .mka 文件，请改用 mp3、wav 或 "
                                       "flac 格式提取"));
  EXPECT_EQ(folder_entries(out), QStringList());
}

struct EncodedCase {
  AudioFormat format;
  int sample_rate; // asked for
  const char *written;
  const char *codec;
  const char *rate; // written
  int channels;
};

TEST(ExtractEncoded, FlacAndTheSpeechFormHaveTheirCodecRateAndChannels) {
  TempDir dir;
  const QString source = make_source(dir.file("talk.mp4"), {"-c:a", "aac"});
  for (const EncodedCase &c : {
           EncodedCase{AudioFormat::Flac, 44100, "talk.flac", "flac", "44100", 2},
           EncodedCase{AudioFormat::Flac, 22050, "talk.flac", "flac", "22050", 2},
           // The sample rate setting means nothing to the speech form.
           EncodedCase{AudioFormat::AsrWav, 44100, "talk.wav", "pcm_s16le", "16000", 1},
       }) {
    SCOPED_TRACE(c.written + std::string(" ") + c.rate);
    const QString out = dir.file(QStringLiteral("out%1").arg(c.rate));
    ExtractOptions o;
    o.format = c.format;
    o.sample_rate = c.sample_rate;
    ASSERT_EQ(run_extract(MediaPath(source), MediaPath(out), o).log_text,
              QStringLiteral("提取完成：") + c.written);
    const QString written = QDir(out).filePath(c.written);
    const QJsonObject s = probe_streams(written, "audio").value(0);
    EXPECT_EQ(s["codec_name"].toString(), c.codec);
    EXPECT_EQ(s["sample_rate"].toString(), c.rate);
    EXPECT_EQ(s["channels"].toInt(), c.channels);
    EXPECT_NEAR(probe_audio_duration(written), SOURCE_SEC, 0.05);
    EXPECT_NEAR(dominant_frequency(written, 0.5, 1.0), 440, 440 * 0.02);
  }
}

// Every audio stream to a file of its own, numbered from 1, with its
// language where it has one; each file holds its own stream's sound.
TEST(ExtractAllTracks, OneFilePerStreamWithItsLanguage) {
  TempDir dir;
  const QString source = dir.file("film.mkv");
  run_ffmpeg({"-f",
              "lavfi",
              "-i",
              "testsrc=size=160x120:rate=25:duration=1.5",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=300:duration=1.5",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=500:duration=1.5",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=700:duration=1.5",
              "-map",
              "0",
              "-map",
              "1",
              "-map",
              "2",
              "-map",
              "3",
              "-c:v",
              "libx264",
              "-c:a:0",
              "aac",
              "-c:a:1",
              "libopus",
              "-c:a:2",
              "flac",
              "-metadata:s:a:0",
              "language=eng",
              "-metadata:s:a:2",
              "language=jpn",
              source});
  struct Expected {
    AudioFormat format;
    QStringList names;
  };
  for (const Expected &e : {
           Expected{AudioFormat::Copy,
                    {"film_音轨1_eng.m4a", "film_音轨2.opus", "film_音轨3_jpn.flac"}},
           Expected{AudioFormat::Mp3,
                    {"film_音轨1_eng.mp3", "film_音轨2.mp3", "film_音轨3_jpn.mp3"}},
       }) {
    SCOPED_TRACE(audio_format_name(e.format).toStdString());
    const QString out = dir.file(audio_format_name(e.format));
    ExtractOptions o;
    o.format = e.format;
    o.all_tracks = true;
    const std::vector<PlannedJob> plan = plan_extract_jobs({MediaPath(source)}, MediaPath(out), o);
    ASSERT_EQ(plan.size(), 3u);
    for (const PlannedJob &job : plan)
      EXPECT_EQ(run_planned(job).outcome, JobOutcome::Done);
    QStringList sorted = e.names;
    sorted.sort();
    EXPECT_EQ(folder_entries(out), sorted);
    const double pitches[] = {300, 500, 700};
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(dominant_frequency(QDir(out).filePath(e.names[i]), 0.3, 1.0), pitches[i],
                  pitches[i] * 0.02)
          << e.names[i].toStdString();
  }
  // Without it, the default track under the plain name, as ever.
  const QString plain = dir.file("plain");
  EXPECT_EQ(run_extract(MediaPath(source), MediaPath(plain), {AudioFormat::Copy}).log_text,
            QStringLiteral("提取完成：film.m4a"));
}

// The forms that carry the mark replace their own result when run again;
// the unmarked ones (.opus) are redone beside it.
TEST(ExtractMark, MarkedFormsReplaceTheirOwnResult) {
  TempDir dir;
  const QString aac = make_source(dir.file("in/a.mp4"), {"-c:a", "aac"});
  const QString mp3 = make_source(dir.file("in/b.mkv"), {"-c:a", "libmp3lame"});
  const QString pcm = make_source(dir.file("in/c.mov"), {"-c:a", "pcm_s16le"});
  const QString opus = make_source(dir.file("in/d.mkv"), {"-c:a", "libopus"});
  struct Case {
    QString source;
    AudioFormat format;
    QStringList after_two_runs;
  };
  for (const Case &c : {
           Case{aac, AudioFormat::Copy, {"a.m4a"}},
           Case{mp3, AudioFormat::Copy, {"b.mp3"}},
           Case{pcm, AudioFormat::Copy, {"c.wav"}},
           Case{aac, AudioFormat::Flac, {"a.flac"}},
           Case{opus, AudioFormat::Copy, {"d.opus", "d_1.opus"}},
       }) {
    SCOPED_TRACE(c.after_two_runs.front().toStdString());
    const QString out = dir.file("out/" + c.after_two_runs.front());
    run_extract(MediaPath(c.source), MediaPath(out), {c.format});
    run_extract(MediaPath(c.source), MediaPath(out), {c.format});
    EXPECT_EQ(folder_entries(out), c.after_two_runs);
    const bool marked = c.after_two_runs.size() == 1;
    EXPECT_EQ(read_result_mark(MediaPath(QDir(out).filePath(c.after_two_runs.front())), true)
                  .value_or(ResultMark{})
                  .intact,
              marked);
    EXPECT_EQ(decoding_errors(QDir(out).filePath(c.after_two_runs.front())), QString());
  }
}

} // namespace
} // namespace avbatch
