// 统一响度 on videos of every kind of sound: each of its sounds within half a
// LU of the target and at or below -1 dBTP in the file written, measured by
// the real ffmpeg; the picture's packets untouched in fidelity mode; the
// video's other streams and tags kept.

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/normalize_video.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

// The picture's packets as ffmpeg reads them, hashed: equal hashes, the
// same picture bit for bit.
QString picture_hash(const QString &path) {
  // Nothing is decoded here: with -c copy the md5 muxer is fed the encoded packets as they lie in
  // the container, so re-encoding would change the hash even if the picture looked the same. The
  // result comes back on standard output, hence the "-" as output name.
  QProcess p;
  p.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:v:0",
                     "-c", "copy", "-f", "md5", "-"});
  p.waitForFinished(-1);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Four seconds of H.264 picture with the sound the lavfi graphs give (one
// audio stream each), a subtitle stream and a recording date.
QString make_video(const QString &path, const QStringList &sounds, bool subtitles = false) {
  // The picture is input 0, so the sounds that follow are inputs 1, 2 and so on. The mappings
  // below count on this order.
  QStringList args{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=4"};
  for (const QString &s : sounds)
    args << "-f"
         << "lavfi"
         << "-i" << s;
  // The maps are gathered apart from the inputs because they are output options: they may follow
  // only after the last -i, while the loop above and the subtitle branch still add inputs.
  QStringList maps{"-map", "0:v"};
  for (int i = 0; i < sounds.size(); ++i)
    maps << "-map" << QString("%1:a").arg(i + 1);
  if (subtitles) {
    const QString srt = path + ".srt";
    test::write_file(srt, "1\n00:00:00,500 --> 00:00:02,000\nHello\n");
    args << "-i" << srt;
    // The subtitle file comes after the picture and the sounds, so with two sounds it is input 3.
    maps << "-map" << QString("%1:s").arg(sounds.size() + 1);
  }
  // The -t 4 stands among the output options and ends the whole file at four seconds. A source
  // without an end of its own, such as anullsrc in the silence test, would otherwise keep ffmpeg
  // running for ever.
  args << maps << "-c:v"
       << "libx264"
       << "-preset"
       << "ultrafast"
       << "-c:a"
       << "aac"
       << "-b:a"
       << "160k"
       << "-t"
       << "4"
       << "-metadata"
       << "creation_time=2024-01-02T03:04:05.000000Z";
  if (subtitles)
    args << "-c:s"
         << "srt";
  args << path;
  test::run_ffmpeg(args);
  return path;
}

class NormalizeVideo : public ::testing::Test {
protected:
  // The tool's location is a setting of the whole program, not of the fixture, so it is reset both
  // before and after a test. With nullopt no particular path is forced on the jobs.
  void SetUp() override { set_ffmpeg_bin(std::nullopt); }
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }
  TempDir tmp;
  // Counts the calls of normalize() and so gives each run an output folder of its own; names from
  // an earlier run cannot alter those of a later one.
  int runs = 0;

  JobResult normalize(const QString &video, const NormalizeOptions &o) {
    const MediaPath out(tmp.file(QString("out%1").arg(++runs)));
    return run_planned(plan_normalize_jobs({MediaPath(video)}, out, o).front());
  }
};

TEST_F(NormalizeVideo, EverySoundReachesTheTargetUnderTheCeiling) {
  const QString tone = "sine=frequency=440:sample_rate=48000:duration=4";
  // The sounds differ in what makes a target hard to reach. "dynamic" has bursts of 50 ms at 0.9
  // in each second over a bed of 0.01, so its peaks lie far above its average; "long silent start"
  // sounds only from the third second on.
  const struct {
    const char *name;
    QStringList sounds;
    int channels; // of the first sound, kept
  } cases[] = {
      {"quiet (-35 LUFS)", {tone + ",volume=-30dB"}, 1},
      {"loud and clipped (-6 LUFS)",
       {"anoisesrc=d=4:a=1:c=pink,volume=12dB,alimiter=limit=1:level=false,"
        "aformat=channel_layouts=stereo"},
       2},
      {"dynamic",
       {"aevalsrc=exprs='0.9*sin(2*PI*220*t)*lt(mod(t,1),0.05)+0.01*sin(2*PI*330*t)':"
        "sample_rate=48000:duration=4"},
       1},
      {"long silent start",
       {"aevalsrc=exprs='0.3*sin(2*PI*440*t)*gte(t,3)':sample_rate=48000:duration=4"},
       1},
      {"5.1", {"anoisesrc=d=4:a=0.2,aformat=channel_layouts=5.1"}, 6},
      {"two tracks", {tone + ",volume=-20dB", "anoisesrc=d=4:a=0.6"}, 1},
  };
  // Each case runs in both modes, twelve runs in all, with the source video made anew for each
  // run.
  for (const VideoMode mode : {VideoMode::Fidelity, VideoMode::Compat})
    for (const auto &c : cases) {
      const std::string why = std::string(c.name) + (mode == VideoMode::Compat ? ", compat" : "");
      // runs is read here before normalize() raises it, so the first video is v0.mkv and its
      // result lies in out1.
      const QString video = make_video(tmp.file(QString("v%1.mkv").arg(runs)), c.sounds, true);
      const JobResult r = normalize(video, {.mode = mode, .loudness_lufs = -16});
      ASSERT_EQ(r.outcome, JobOutcome::Done) << why << r.log_text.toStdString();
      // A job can end as Done and still carry a warning in its log, so the outcome alone would not
      // be enough.
      EXPECT_FALSE(r.log_text.contains(QStringLiteral("警告"))) << why << r.log_text.toStdString();
      const QString out = r.written->qt_text();
      const QList<QJsonObject> audio = test::probe_streams(out, "audio");
      // Stops the test on a wrong count, since the lines below index the list and compare stream
      // by stream.
      ASSERT_EQ(audio.size(), c.sounds.size()) << why;
      EXPECT_EQ(audio[0]["channels"].toInt(), c.channels) << why;
      EXPECT_EQ(audio[0]["codec_name"].toString(), "aac") << why;
      for (int i = 0; i < audio.size(); ++i) {
        const test::LoudnessReading reading = test::ffmpeg_loudness(out, i);
        // Puts the measured figures in the test report, where they can be read even when the
        // checks pass.
        RecordProperty(why + " track " + std::to_string(i), QString("%1 LUFS %2 dBTP")
                                                                .arg(reading.integrated_lufs)
                                                                .arg(reading.true_peak_dbtp)
                                                                .toStdString());
        // Half a unit either way: -16.5 to -15.5 passes. The second sound of "two tracks" is held
        // to the same limits as the first.
        EXPECT_NEAR(reading.integrated_lufs, -16, 0.5) << why << " track " << i;
        EXPECT_LE(reading.true_peak_dbtp, -1.0) << why << " track " << i;
      }
      EXPECT_EQ(test::probe_streams(out, "subtitle").size(), 1) << why;
      // The source holds SubRip text, which MP4 does not carry as such, so the stream must arrive
      // converted.
      EXPECT_EQ(test::probe_streams(out, "subtitle")[0]["codec_name"].toString(), "mov_text");
      EXPECT_EQ(test::probe(out)["format"].toObject()["tags"].toObject()["creation_time"],
                "2024-01-02T03:04:05.000000Z")
          << why;
      // Only a copied picture can keep its hash. Compat encodes the picture again, so there just
      // the codec is checked.
      if (mode == VideoMode::Fidelity)
        EXPECT_EQ(picture_hash(out), picture_hash(video)) << why;
      else
        EXPECT_EQ(test::probe_streams(out, "video")[0]["codec_name"].toString(), "h264");
    }
}

// A video without sound is skipped with its reason; silence reaches no
// target and says so with the level it has; --json's figures are the
// file's before and after.
TEST_F(NormalizeVideo, WhatCannotReachTheTargetSaysWhy) {
  const JobResult none = normalize(make_video(tmp.file("none.mkv"), {}), {});
  EXPECT_EQ(none.outcome, JobOutcome::Skipped);
  EXPECT_EQ(none.skip_reason, SkipReason::NoAudioTrack);
  EXPECT_TRUE(none.log_text.startsWith(QStringLiteral("跳过（无音轨）：")))
      << none.log_text.toStdString();

  // Silence counts as Done, not as failed or skipped: a file is still made, and the log line tells
  // why the target was not met.
  const JobResult silent =
      normalize(make_video(tmp.file("silent.mkv"), {"anullsrc=r=48000:cl=stereo"}), {});
  EXPECT_EQ(silent.outcome, JobOutcome::Done);
  EXPECT_TRUE(silent.log_text.contains(QStringLiteral("静音或只有直流偏移")))
      << silent.log_text.toStdString();

  const QString quiet = make_video(tmp.file("quiet.mkv"), {"sine=f=440:d=4,volume=-30dB"});
  // No target is given, so the default applies, which the check of -14 below relies on. Both
  // readings are optional and are dereferenced next, hence the ASSERT.
  const JobResult measured = normalize(quiet, {.measure_loudness = true});
  ASSERT_TRUE(measured.loudness_before && measured.loudness);
  EXPECT_NEAR(measured.loudness_before->integrated_lufs,
              test::ffmpeg_loudness(quiet).integrated_lufs, 0.2);
  EXPECT_NEAR(measured.loudness->integrated_lufs, -14, 0.5);
  EXPECT_TRUE(measured.loudness->target_met);
}

TEST(NormalizeCommand, TheToolsVectorKeepsEveryStreamInItsPlace) {
  // The sounds come from inputs 1 and 2, yet their tags are taken from the same places in input 0,
  // because the encoded files lack them. The {1} picks the second subtitle stream only, giving
  // 0:s:1. The whitelists are repeated since input options hold only for the next -i.
  EXPECT_EQ(normalize_video_command("ffmpeg", "in.mkv", {"a.m4a", "b.m4a"}, {1}, "out.mp4", false),
            (QStringList{"ffmpeg",
                         "-y",
                         "-protocol_whitelist",
                         "file",
                         "-format_whitelist",
                         "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav",
                         "-i",
                         "in.mkv",
                         "-protocol_whitelist",
                         "file",
                         "-format_whitelist",
                         "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav",
                         "-i",
                         "a.m4a",
                         "-protocol_whitelist",
                         "file",
                         "-format_whitelist",
                         "aac,asf,avi,flac,flv,m4v,matroska,mov,mp3,ogg,wav",
                         "-i",
                         "b.m4a",
                         "-map",
                         "0:v:0",
                         "-map",
                         "1:a:0",
                         "-map",
                         "2:a:0",
                         "-map",
                         "0:s:1",
                         "-c:v",
                         "copy",
                         "-c:a",
                         "copy",
                         "-c:s",
                         "mov_text",
                         "-map_metadata:s:a:0",
                         "0:s:a:0",
                         "-map_metadata:s:a:1",
                         "0:s:a:1",
                         "-disposition:a:0",
                         "default",
                         "-disposition:a:1",
                         "0",
                         "-map_metadata",
                         "0",
                         "-movflags",
                         "+faststart",
                         "out.mp4"}));
  // A source rate of 0 stands for unknown and gives 96k a channel: 192k for two, 576k for six. Low
  // rates are raised, as 96000 in stereo to 128k, and high ones capped, as 1536000 to 320k in
  // stereo and 640k with six channels.
  const struct {
    long long source;
    int channels;
    const char *bitrate;
  } rates[] = {{96000, 2, "128k"}, {192000, 2, "192k"}, {1536000, 2, "320k"}, {0, 2, "192k"},
               {48000, 1, "64k"},  {0, 6, "576k"},      {1536000, 6, "640k"}};
  for (const auto &r : rates)
    EXPECT_EQ(normalized_bitrate(r.source, r.channels), r.bitrate) << r.source << "/" << r.channels;
  // Text subtitles can be turned into MP4's own text format; PGS subtitles are pictures and
  // cannot.
  EXPECT_TRUE(subtitle_fits_mp4("subrip"));
  EXPECT_FALSE(subtitle_fits_mp4("hdmv_pgs_subtitle"));
}

} // namespace
} // namespace avbatch
