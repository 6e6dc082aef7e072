/*
 * Follows an output file from its temporary name to its final one. The tests write to temp.path()
 * in the tool's place, then let the TempOutput go out of scope or call commit(), whose return
 * value is the name really used.
 */
#include "media_ops/ffmpeg_output.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using test::TempDir;

// A file that cannot be opened reads as empty, so compare against non-empty contents.
QByteArray read_all(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TempOutput, TemporaryNameBesideTheOutputIsRemovedUnlessCommitted) {
  TempDir tmp;
  const MediaPath out(tmp.file("Talk_mute.mp4"));
  // Declared outside the block because the name is still needed after temp's destructor has run.
  QString temp_path;
  {
    TempOutput temp(out);
    temp_path = temp.path().qt_text();
    EXPECT_EQ(temp.path().parent(), out.parent());
    EXPECT_TRUE(temp.path().name().startsWith("Talk_mute."));
    EXPECT_EQ(temp.path().extension(), ".mp4");
    // The second object lives alongside temp, so two jobs with one output must get different
    // temporary names.
    EXPECT_NE(temp.path(), TempOutput(out).path());
    test::write_file(temp_path, "half written");
  }
  EXPECT_FALSE(QFile::exists(temp_path));
  EXPECT_FALSE(QFile::exists(out.qt_text()));
}

TEST(TempOutput, CommitMovesTheFileToTheOutputName) {
  TempDir tmp;
  const MediaPath out(tmp.file("Talk_mute.mp4"));
  TempOutput temp(out);
  test::write_file(temp.path().qt_text(), "video");
  EXPECT_EQ(temp.commit(), out);
  EXPECT_EQ(read_all(out.qt_text()), "video");
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"Talk_mute.mp4"});
}

TEST(TempOutput, CommitNeverWritesOverAFileThatTookTheNameMeanwhile) {
  TempDir tmp;
  const MediaPath out(tmp.file("Talk_mute.mp4"));
  TempOutput temp(out);
  test::write_file(temp.path().qt_text(), "video");
  // The name was free when temp was made, so only commit() can notice this file and number on to
  // _1.
  test::write_file(out.qt_text(), "someone else's file");
  EXPECT_EQ(temp.commit(), MediaPath(tmp.file("Talk_mute_1.mp4")));
  EXPECT_EQ(read_all(out.qt_text()), "someone else's file");
  EXPECT_EQ(read_all(tmp.file("Talk_mute_1.mp4")), "video");
}

TEST(TempOutput, CommitNeverWritesThroughALinkThatTookTheNameMeanwhile) {
  TempDir tmp;
  QDir().mkpath(tmp.file("elsewhere"));
  const MediaPath out(tmp.file("Talk_mute.mp4"));
  TempOutput temp(out);
  test::write_file(temp.path().qt_text(), "video");
  // The link dangles, and QFile::exists follows links, so that check alone would call the name
  // free.
  ASSERT_TRUE(QFile::link(tmp.file("elsewhere/target.mp4"), out.qt_text()));
  EXPECT_EQ(temp.commit(), MediaPath(tmp.file("Talk_mute_1.mp4")));
  EXPECT_EQ(read_all(tmp.file("Talk_mute_1.mp4")), "video");
  EXPECT_FALSE(QFile::exists(tmp.file("elsewhere/target.mp4")));
}

TEST(TempOutput, CommitWithoutAFileFromTheToolIsAFailure) {
  TempDir tmp;
  TempOutput temp(MediaPath(tmp.file("Talk_mute.mp4")));
  EXPECT_THROW(temp.commit(), std::runtime_error);
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

} // namespace
} // namespace avbatch
