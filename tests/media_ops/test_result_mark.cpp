// The mark at the end of every output: real files written by the real jobs,
// then edited, re-encoded, cut off and swapped the ways users and programs
// do.

#include "media_ops/result_mark.h"

#include "media_ops/job_fingerprint.h"
#include "media_ops/jobs_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace avbatch {
namespace {

using namespace test;

QByteArray bytes_of(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ResultMarkTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    VideoSpec spec;
    spec.seconds = 2;
    video = new MediaPath(make_video(dir->file("private folder/holiday.mp4"), spec));
    song = new MediaPath(make_tone(dir->file("private folder/song.wav"), 3.0));
    const MediaPath out(dir->file("out"));
    for (const JobResult &r :
         {run_extract(*video, out, {AudioFormat::Mp3}),
          run_extract(*video, out, {AudioFormat::Wav}), run_mute(*video, out.joined("mute")),
          run_replace(*video, *song, out.joined("replace"))})
      ASSERT_TRUE(r.written) << r.log_text.toStdString();
  }
  static void TearDownTestSuite() {
    delete video;
    delete song;
    delete dir;
  }

  // The outputs as the jobs wrote them, each with its job's spec.
  struct Written {
    const char *name;
    JobSpec spec;
  };
  static std::vector<Written> written() {
    ReplaceSpec replace{*video, {*song}, {}, {}};
    return {{"holiday.mp3", ExtractSpec{*video, {}, {AudioFormat::Mp3}}},
            {"holiday.wav", ExtractSpec{*video, {}, {AudioFormat::Wav}}},
            {"mute/holiday.mp4", MuteSpec{*video, {}, {}}},
            {"replace/holiday.mp4", replace}};
  }
  static QString out(const QString &name) { return dir->file("out/" + name); }
  // A copy of output `name` for one case to change.
  static MediaPath copy_of(const QString &name, const QString &as) {
    const QString to = dir->file("cases/" + as + "_" + QString(name).replace('/', '_'));
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(out(name), to));
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return MediaPath(to);
  }

  static TempDir *dir;
  static MediaPath *video;
  static MediaPath *song;
};

TempDir *ResultMarkTest::dir = nullptr;
MediaPath *ResultMarkTest::video = nullptr;
MediaPath *ResultMarkTest::song = nullptr;

// Each job's output carries its own job's fingerprint and is intact; no
// other job's fingerprint fits it; and it gives away nothing of where or
// what its source is.
TEST_F(ResultMarkTest, EveryOutputIsSealedWithItsOwnJobsFingerprintAndNamesNothing) {
  const std::vector<Written> all = written();
  for (const Written &w : all) {
    SCOPED_TRACE(w.name);
    const MediaPath file(out(w.name));
    const std::optional<ResultMark> mark = read_result_mark(file, true);
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->intact);
    EXPECT_EQ(mark->fingerprint, job_fingerprint(w.spec));
    for (const Written &other : all)
      EXPECT_EQ(is_finished_result(file, job_fingerprint(other.spec)), &other == &w) << other.name;
    const QByteArray bytes = bytes_of(file.text());
    for (const char *secret : {"private folder", "holiday", "song"})
      EXPECT_FALSE(bytes.contains(secret)) << secret;
  }
}

// The mark is a part of the file's format that players pass over: every
// output still decodes without a word of complaint and is as long as the
// source.
TEST_F(ResultMarkTest, SealedFilesPlayAsTheyDidBefore) {
  for (const Written &w : written()) {
    SCOPED_TRACE(w.name);
    QProcess decode;
    decode.start("ffmpeg", {"-nostdin", "-v", "error", "-i", out(w.name), "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(-1));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()).trimmed(), "");
    EXPECT_NEAR(probe_duration(out(w.name)), 2.0, 0.1);
  }
}

// Anything that changed a byte, cut the file off, added to it or wrote it
// anew (even copying its tags along) leaves no intact mark of the job.
TEST_F(ResultMarkTest, AnEditACutOrAReEncodeIsNoLongerTheJobsResult) {
  for (const Written &w : written()) {
    SCOPED_TRACE(w.name);
    const QString fp = job_fingerprint(w.spec);
    const qint64 size = QFileInfo(out(w.name)).size();
    const struct {
      const char *change;
      std::function<void(const MediaPath &)> apply;
      bool mark_left; // the mark is still read, but the file fails its digest (else: in
                      // some forms it is not read at all)
    } cases[] = {
        {"one byte in the middle",
         [](const MediaPath &p) {
           QFile f(p.qt_text());
           ASSERT_TRUE(f.open(QIODevice::ReadWrite));
           f.seek(f.size() / 2);
           const char b = f.peek(1).at(0);
           f.write(QByteArray(1, char(b ^ 1)));
         },
         true},
        {"a piece cut out, the end kept",
         [size](const MediaPath &p) {
           write_file(p.text(), bytes_of(p.text()).remove(size / 3, size / 4));
         },
         true},
        {"cut off",
         [size](const MediaPath &p) { write_file(p.text(), bytes_of(p.text()).left(size / 2)); },
         false},
        {"bytes added after it",
         [](const MediaPath &p) { write_file(p.text(), bytes_of(p.text()) + "appended"); }, false},
        {"re-encoded with its tags copied",
         [](const MediaPath &p) {
           const QString again = p.text() + ".again." + QFileInfo(p.text()).suffix();
           run_ffmpeg(
               {"-i", p.text(), "-map_metadata", "0", "-af", "volume=2", "-c:v", "copy", again});
           QFile::remove(p.text());
           QFile::rename(again, p.text());
         },
         false},
    };
    for (const auto &c : cases) {
      const MediaPath file = copy_of(w.name, c.change);
      c.apply(file);
      const std::optional<ResultMark> mark = read_result_mark(file, true);
      if (c.mark_left) {
        EXPECT_TRUE(mark) << c.change;
      }
      if (mark) {
        EXPECT_FALSE(mark->intact) << c.change;
      }
      EXPECT_FALSE(is_finished_result(file, fp)) << c.change;
    }
  }
}

// Only a regular file is read (a pipe would hold the reader for ever); a
// file of a form the mark cannot follow is left as it was.
TEST_F(ResultMarkTest, OnlyRegularFilesOfKnownFormsAreReadOrSealed) {
  const QString fp = job_fingerprint(MuteSpec{*video, {}, {}});
  const QString pipe = dir->file("cases/pipe.mp4");
  QDir().mkpath(dir->file("cases"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_FALSE(read_result_mark(MediaPath(pipe), true));
  EXPECT_FALSE(seal_result(MediaPath(pipe), fp));
  const QString link = dir->file("cases/link.mp4");
  ASSERT_TRUE(QFile::link(out("mute/holiday.mp4"), link));
  EXPECT_FALSE(is_finished_result(MediaPath(link), fp));

  // A WAV whose RIFF size does not cover the file, a text file, a bad
  // fingerprint: nothing written.
  const MediaPath wav = copy_of("holiday.wav", "unsealed");
  write_file(wav.text(), bytes_of(out("holiday.wav")).chopped(154) + "xx");
  const MediaPath text(dir->file("cases/notes.txt"));
  write_file(text.text(), "notes");
  const MediaPath mute = copy_of("mute/holiday.mp4", "bad fingerprint");
  for (const auto &[file, fingerprint] :
       {std::pair{wav, fp}, std::pair{text, fp}, std::pair{mute, QString("12ab")},
        std::pair{mute, fp.toUpper()}}) {
    const QByteArray before = bytes_of(file.text());
    EXPECT_FALSE(seal_result(file, fingerprint)) << file.name().toStdString();
    EXPECT_EQ(bytes_of(file.text()), before) << file.name().toStdString();
  }
}

} // namespace
} // namespace avbatch
