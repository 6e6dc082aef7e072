// What every job keeps of its source besides picture and sound, on files
// shaped as phones and other programs write them: the recording's date and
// tags, Apple's keys, chapters, the sound's language, and on request the
// file's modification time.

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/jobs_support.h"
#include "media_ops/kept_tags.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace avbatch {
namespace {

using test::TempDir;

const QString CREATED = QStringLiteral("2024-05-01T10:20:30.000000Z");
const QString PLACE = QStringLiteral("+31.2304+121.4737/");
const QString APPLE_PLACE = QStringLiteral("+31.2304+121.4737+004.000/");

// Three seconds of picture (MPEG-4 Part 2, which every container here
// takes) and a tone, with the options given.
QString make_source(const QString &path, const QStringList &tags) {
  QStringList args{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3",
                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3"};
  args << tags << "-c:v"
       << "mpeg4"
       << "-c:a"
       << "aac" << path;
  test::run_ffmpeg(args);
  return path;
}

// The shapes of source the table runs on.
struct Sources {
  QString iphone, android, matroska, chapters;
};

Sources make_sources(TempDir &tmp) {
  Sources s;
  // A phone's MOV: its own keys (creation date, location, make, model) and
  // a Chinese sound track.
  s.iphone = make_source(tmp.file("IMG_0001.MOV"),
                         {"-metadata", "creation_time=" + CREATED, "-metadata",
                          "com.apple.quicktime.creationdate=2024-05-01T18:20:30+0800", "-metadata",
                          "com.apple.quicktime.location.ISO6709=" + APPLE_PLACE, "-metadata",
                          "com.apple.quicktime.make=Apple", "-metadata",
                          "com.apple.quicktime.model=iPhone 14", "-metadata:s:a:0", "language=chi",
                          "-movflags", "use_metadata_tags"});
  // A camera app's MP4: the location as ©xyz, a title and the other tags
  // a music player shows.
  s.android = make_source(tmp.file("VID_0002.mp4"),
                          {"-metadata", "creation_time=" + CREATED, "-metadata",
                           "location=" + PLACE, "-metadata", "title=海边", "-metadata",
                           "artist=小林", "-metadata", "album=旅行", "-metadata", "date=2024",
                           "-metadata", "comment=晴天", "-metadata", "genre=Vlog"});
  // A Matroska file with tags, and a title and an English language on its
  // sound.
  s.matroska =
      make_source(tmp.file("talk.mkv"),
                  {"-metadata", "title=Talk", "-metadata", "artist=Lin", "-metadata", "date=2023",
                   "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=Commentary"});
  // Two chapters, read from a metadata file.
  const QString chapters = tmp.file("chapters.txt");
  QFile f(chapters);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(";FFMETADATA1\ntitle=Chapters\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
          "title=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n");
  f.close();
  s.chapters = tmp.file("chapters.mp4");
  test::run_ffmpeg({"-i", s.android, "-i", chapters, "-map", "0", "-map_metadata", "1",
                    "-map_chapters", "1", "-c", "copy", s.chapters});
  return s;
}

QJsonObject format_tags(const QString &path) {
  return test::probe(path)["format"].toObject()["tags"].toObject();
}

QString audio_language(const QString &path) {
  const QList<QJsonObject> audio = test::probe_streams(path, "audio");
  return audio.isEmpty() ? QString() : audio.front()["tags"].toObject()["language"].toString();
}

class KeptTags : public ::testing::Test {
protected:
  void SetUp() override { set_ffmpeg_bin(std::nullopt); }
  void TearDown() override { set_ffmpeg_bin(std::nullopt); }

  QString out_dir() { return tmp.file(QString("out%1").arg(++runs)); }
  QString written(const JobResult &r) {
    EXPECT_EQ(r.outcome, JobOutcome::Done) << r.log_text.toStdString();
    return r.written.value_or(MediaPath()).qt_text();
  }

  TempDir tmp;
  int runs = 0;
  Sources src = make_sources(tmp);
  QString music = test::make_tone(tmp.file("music.wav"), 3);
};

// The video jobs in both modes: every tag, the creation time among them,
// stays in the MP4; a phone's keys stay keys; chapters stay; the new sound
// speaks the language of the old one.
TEST_F(KeptTags, VideoOutputsKeepTheRecordingsDateTagsAndChapters) {
  const struct {
    const char *name;
    QString source;
    std::map<QString, QString> tags;
    QString language; // of the replacement's sound
    int chapters;
  } cases[] = {
      {"phone MOV",
       src.iphone,
       {{"creation_time", CREATED},
        {"com.apple.quicktime.location.ISO6709", APPLE_PLACE},
        {"com.apple.quicktime.make", "Apple"},
        {"com.apple.quicktime.model", "iPhone 14"},
        {"com.apple.quicktime.creationdate", "2024-05-01T18:20:30+0800"}},
       "chi",
       0},
      {"camera MP4",
       src.android,
       {{"creation_time", CREATED},
        {"location", PLACE},
        {"title", "海边"},
        {"artist", "小林"},
        {"date", "2024"},
        {"comment", "晴天"}},
       "",
       0},
      {"Matroska", src.matroska, {{"title", "Talk"}, {"artist", "Lin"}}, "eng", 0},
      {"chapters", src.chapters, {{"title", "Chapters"}}, "", 2},
  };
  for (const auto &c : cases)
    for (const VideoMode mode : {VideoMode::Fidelity, VideoMode::Compat}) {
      const std::string why =
          std::string(c.name) + (mode == VideoMode::Compat ? " compat" : " fidelity");
      const QString muted =
          written(test::run_mute(MediaPath(c.source), MediaPath(out_dir()), {.mode = mode}));
      const QString replaced = written(test::run_replace(MediaPath(c.source), MediaPath(music),
                                                         MediaPath(out_dir()), {.mode = mode}));
      for (const QString &out : {muted, replaced}) {
        const QJsonObject tags = format_tags(out);
        for (const auto &[key, value] : c.tags)
          EXPECT_EQ(tags[key].toString(), value) << why << " " << key.toStdString();
        // The container states its own brands, not the source's.
        EXPECT_NE(tags["major_brand"].toString(), "qt  ") << why;
        EXPECT_EQ(test::probe(out)["chapters"].toArray().size(), c.chapters) << why;
      }
      EXPECT_EQ(audio_language(replaced), c.language.isEmpty() ? "und" : c.language) << why;
    }
}

// Extracted MP3 and WAV files carry the tags a music player shows; the
// place a video was made stays out unless asked for; a phone's video with
// no date tag gives the day it was made.
TEST_F(KeptTags, ExtractedFilesCarryTheTagsAPlayerShows) {
  const struct {
    const char *name;
    QString source;
    AudioFormat format;
    bool keep_location;
    std::map<QString, QString> tags; // an empty value: the tag must be absent
  } cases[] = {
      {"camera MP4 to MP3",
       src.android,
       AudioFormat::Mp3,
       false,
       {{"title", "海边"},
        {"artist", "小林"},
        {"album", "旅行"},
        {"date", "2024"},
        {"comment", "晴天"},
        {"genre", "Vlog"},
        {"location", ""}}},
      {"camera MP4 to MP3, with its place",
       src.android,
       AudioFormat::Mp3,
       true,
       {{"title", "海边"}, {"location", PLACE}}},
      {"camera MP4 to WAV",
       src.android,
       AudioFormat::Wav,
       false,
       {{"title", "海边"},
        {"artist", "小林"},
        {"album", "旅行"},
        {"date", "2024"},
        {"comment", "晴天"},
        {"genre", "Vlog"}}},
      {"phone MOV to MP3",
       src.iphone,
       AudioFormat::Mp3,
       false,
       {{"date", "2024-05-01"}, {"location", ""}}},
      {"phone MOV to MP3, with its place",
       src.iphone,
       AudioFormat::Mp3,
       true,
       {{"location", APPLE_PLACE}}},
      {"Matroska to MP3",
       src.matroska,
       AudioFormat::Mp3,
       false,
       {{"title", "Talk"}, {"artist", "Lin"}, {"date", "2023"}}},
  };
  for (const auto &c : cases) {
    const QString out =
        written(test::run_extract(MediaPath(c.source), MediaPath(out_dir()),
                                  {.format = c.format, .keep_location = c.keep_location}));
    const QJsonObject tags = format_tags(out);
    for (const auto &[key, value] : c.tags)
      EXPECT_EQ(tags[key].toString(), value) << c.name << " " << key.toStdString();
  }
}

// With the dates kept, each output's modification time is its source's;
// without, it is when it was written.
TEST_F(KeptTags, OutputsTakeTheSourcesModificationTimeWhenAsked) {
  const QDateTime then = QDateTime::fromString("2019-08-07T06:05:04Z", Qt::ISODate);
  {
    QFile f(src.android);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(then, QFileDevice::FileModificationTime));
  }
  const MediaPath video(src.android);
  for (const bool keep : {true, false}) {
    const QStringList outs{
        written(test::run_extract(video, MediaPath(out_dir()), {.keep_dates = keep})),
        written(test::run_mute(video, MediaPath(out_dir()), {.keep_dates = keep})),
        written(test::run_replace(video, MediaPath(music), MediaPath(out_dir()),
                                  {.keep_dates = keep}))};
    for (const QString &out : outs) {
      const QDateTime when = QFileInfo(out).lastModified().toUTC();
      if (keep)
        EXPECT_EQ(when, then) << out.toStdString();
      else
        EXPECT_GT(when, then.addYears(5)) << out.toStdString();
    }
  }
}

} // namespace
} // namespace avbatch
