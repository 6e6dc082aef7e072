#include "media_ops/output_mark.h"

#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

// The mark names one video file: the same file by any path, never another
// file, nor the same name after the file there changed; and it gives away
// nothing of where the video lies.
TEST(SourceMark, NamesOneVideoFileWithoutItsPath) {
  TempDir dir;
  write_file(dir.file("private folder/trip.mp4"), "a video");
  write_file(dir.file("copy/trip.mp4"), "a video");
  ASSERT_TRUE(QFile::link(dir.file("private folder/trip.mp4"), dir.file("link.mp4")));
  const QString mark = source_mark(MediaPath(dir.file("private folder/trip.mp4")));

  EXPECT_TRUE(QRegularExpression("^avbatch-source:1:[0-9a-f]{32}$").match(mark).hasMatch())
      << mark.toStdString();
  EXPECT_EQ(source_mark(MediaPath(dir.file("link.mp4"))), mark) << "the same file by a link";
  EXPECT_EQ(source_mark(MediaPath(dir.file("private folder/../private folder/trip.mp4"))), mark);
  EXPECT_NE(source_mark(MediaPath(dir.file("copy/trip.mp4"))), mark) << "another file";
  write_file(dir.file("private folder/trip.mp4"), "a longer video");
  EXPECT_NE(source_mark(MediaPath(dir.file("private folder/trip.mp4"))), mark)
      << "another recording under the same name";
}

} // namespace
} // namespace avbatch
