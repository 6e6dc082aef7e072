// The replacement that keeps the video's own streams and adds the new sound
// as one more track, checked in the files the real ffmpeg writes.

#include "media_ops/replace_audio.h"

#include "media_ops/clip/stream_copy.h"
#include "media_ops/jobs_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

// A subtitle of pictures as a Blu-ray carries it (PGS), which no ffmpeg
// encoder makes: two display sets of a presentation segment and an end.
QString write_pgs(const QString &path) {
  QByteArray bytes;
  const auto segment = [&](quint32 pts, char type, const QByteArray &payload) {
    bytes += "PG";
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes += char((pts >> shift) & 0xff);
    bytes += QByteArray(4, '\0'); // decoding time
    bytes += type;
    bytes += char(payload.size() >> 8);
    bytes += char(payload.size() & 0xff);
    bytes += payload;
  };
  // 160x120, 25 fps, composition 0, an epoch start, no palette, no objects.
  const QByteArray composition("\x00\xa0\x00\x78\x10\x00\x00\x80\x00\x00\x00", 11);
  segment(9000, '\x16', composition);
  segment(9000, '\x80', {});
  segment(45000, '\x16', composition);
  segment(45000, '\x80', {});
  write_file(path, bytes);
  return path;
}

// A film as a disc gives it: a picture, an AC-3 sound in English (the
// default), a 24-bit PCM sound in Japanese and a WMA one, which MP4 cannot
// hold as they are, a SubRip subtitle, a PGS one, and two chapters.
QString make_film(TempDir &dir) {
  const QString srt = dir.file("film.srt");
  write_file(srt, "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n");
  const QString chapters = dir.file("chapters.txt");
  write_file(chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n");
  const QString film = dir.file("in/film.mkv");
  QDir().mkpath(dir.file("in"));
  run_ffmpeg({"-f",
              "lavfi",
              "-i",
              "testsrc=size=160x120:rate=25:duration=3",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=440:sample_rate=48000:duration=3",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=660:sample_rate=48000:duration=3",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=550:sample_rate=48000:duration=3",
              "-i",
              srt,
              "-i",
              write_pgs(dir.file("film.sup")),
              "-i",
              chapters,
              "-map",
              "0:v",
              "-map",
              "1:a",
              "-map",
              "2:a",
              "-map",
              "3:a",
              "-map",
              "4:s",
              "-map",
              "5:s",
              "-map_chapters",
              "6",
              "-c:v",
              "libx264",
              "-pix_fmt",
              "yuv420p",
              "-c:a:0",
              "ac3",
              "-c:a:1",
              "pcm_s24le",
              "-c:a:2",
              "wmav2",
              "-c:s:0",
              "subrip",
              "-c:s:1",
              "copy",
              "-metadata:s:a:0",
              "language=eng",
              "-metadata:s:a:0",
              "title=Main",
              "-metadata:s:a:1",
              "language=jpn",
              "-metadata:s:s:0",
              "language=eng",
              "-disposition:a:0",
              "default",
              "-disposition:a:1",
              "0",
              "-disposition:a:2",
              "0",
              film});
  return film;
}

QString tag_of(const QJsonObject &stream, const char *key) {
  return stream["tags"].toObject()[key].toString();
}

int default_of(const QJsonObject &stream) {
  return stream["disposition"].toObject()["default"].toInt();
}

// Every stream of the film is there, in its order, and the music is the
// last sound, the one players choose, titled and in the language given; the
// subtitle of text becomes MP4's timed text and the picture subtitle is left
// out with a warning naming it. In both video modes.
TEST(AddedTrack, KeepsEveryStreamAndAddsTheMusicAsTheDefaultTrack) {
  TempDir dir;
  const QString film = make_film(dir);
  const QString music = make_tone(dir.file("music.mp3"), 5.0, 44100, 2, 880);
  for (const VideoMode mode : {VideoMode::Fidelity, VideoMode::Compat}) {
    SCOPED_TRACE(mode == VideoMode::Compat ? "compat" : "fidelity");
    const QString out = dir.file(mode == VideoMode::Compat ? "compat" : "fidelity");
    ReplaceOptions options;
    options.mode = mode;
    options.added_track = {.on = true, .title = QStringLiteral("配乐"), .language = "chi"};
    const JobResult r = run_replace(MediaPath(film), MediaPath(music), MediaPath(out), options);
    ASSERT_EQ(r.outcome, JobOutcome::Done) << r.log_text.toStdString();
    EXPECT_TRUE(r.log_text.endsWith(
        QStringLiteral("film.mp4（警告：MP4 无法容纳的字幕已省略：hdmv_pgs_subtitle）")))
        << r.log_text.toStdString();

    const QString written = QDir(out).filePath("film.mp4");
    const QJsonObject probed = probe(written);
    // (The MP4 muxer writes the chapters as a track of text data as well.)
    QStringList kinds;
    for (const auto &s : probed["streams"].toArray())
      kinds << s.toObject()["codec_type"].toString();
    EXPECT_EQ(kinds,
              QStringList({"video", "audio", "audio", "audio", "audio", "subtitle", "data"}));

    const QList<QJsonObject> sounds = probe_streams(written, "audio");
    ASSERT_EQ(sounds.size(), 4);
    EXPECT_EQ(sounds[0]["codec_name"].toString(), "ac3"); // copied
    EXPECT_EQ(tag_of(sounds[0], "language"), "eng");
    EXPECT_EQ(tag_of(sounds[0], "handler_name"), "Main");
    EXPECT_EQ(sounds[1]["codec_name"].toString(), "alac"); // PCM: lossless still
    EXPECT_EQ(sounds[1]["bits_per_raw_sample"].toString(), "24");
    EXPECT_EQ(tag_of(sounds[1], "language"), "jpn");
    EXPECT_EQ(sounds[2]["codec_name"].toString(), "aac"); // WMA, lossy
    EXPECT_EQ(sounds[3]["codec_name"].toString(), "aac");
    EXPECT_EQ(tag_of(sounds[3], "handler_name"), QStringLiteral("配乐"));
    EXPECT_EQ(tag_of(sounds[3], "language"), "chi");
    QList<int> defaults;
    for (const QJsonObject &sound : sounds)
      defaults << default_of(sound);
    EXPECT_EQ(defaults, QList<int>({0, 0, 0, 1}));
    // The film's first sound is still its own 440 Hz tone.
    EXPECT_NEAR(dominant_frequency(written, 0.5, 1.0), 440, 10);

    const QList<QJsonObject> subtitles = probe_streams(written, "subtitle");
    ASSERT_EQ(subtitles.size(), 1);
    EXPECT_EQ(subtitles[0]["codec_name"].toString(), "mov_text");
    EXPECT_EQ(tag_of(subtitles[0], "language"), "eng");
    QProcess chapters;
    chapters.start("ffprobe",
                   {"-v", "error", "-show_entries", "chapter=id", "-of", "csv=p=0", written});
    ASSERT_TRUE(chapters.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(chapters.readAllStandardOutput()).trimmed().split('\n').size(), 2);
  }
}

// FLAC and TrueHD the MP4 muxer writes only as an experiment: they are
// encoded again like PCM, losslessly.
TEST(AddedTrack, WhatMp4HoldsAsItIs) {
  for (const char *codec : {"aac", "ac3", "eac3", "alac", "mp3", "opus"})
    EXPECT_TRUE(clip::mp4_holds(codec)) << codec;
  for (const char *codec : {"flac", "truehd", "pcm_s16le", "pcm_s24le", "wmav2"})
    EXPECT_FALSE(clip::mp4_holds(codec)) << codec;
  for (const char *codec : {"flac", "truehd", "pcm_s24le", "alac"})
    EXPECT_TRUE(clip::is_lossless(codec)) << codec;
  for (const char *codec : {"aac", "wmav2", "ac3"})
    EXPECT_FALSE(clip::is_lossless(codec)) << codec;
}

// Without a language the added track states none; the title is the one
// given; a video whose own sound is the only one gets two tracks.
TEST(AddedTrack, CommandTitlesTheTrackAndMarksOnlyItDefault) {
  clip::VideoInfo info;
  info.audio_codecs = {"aac"};
  info.audio_channels = {2};
  const KeptStreams kept = kept_streams_of(info);
  const QStringList cmd =
      add_track_command("ffmpeg", "v.mp4", "a.m4a", "o.mp4", false, {}, false, {}, kept,
                        {.on = true, .title = QStringLiteral("Commentary"), .language = {}});
  const QString joined = cmd.join(' ');
  EXPECT_TRUE(joined.contains("-map 0:v:0 -map 0:a:0 -map 1:a:0")) << joined.toStdString();
  EXPECT_TRUE(joined.contains("-disposition:a:0 0 -disposition:a:1 default"));
  EXPECT_TRUE(joined.contains("-metadata:s:a:1 title=Commentary"));
  EXPECT_TRUE(joined.contains("-metadata:s:a:1 handler_name=Commentary"));
  EXPECT_FALSE(joined.contains("language="));
  EXPECT_FALSE(joined.contains("-shortest"));
  EXPECT_FALSE(joined.contains("-c:s"));
}

} // namespace
} // namespace avbatch
