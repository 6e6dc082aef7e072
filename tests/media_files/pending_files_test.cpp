/*
 * Checks that the cleanup on exit deletes a file whose PendingFile is still alive, and spares both
 * one whose guard has ended and one that never had a guard.
 */
#include "media_files/pending_files.h"
#include "test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

TEST(PendingFiles, OnlyFilesStillBeingWrittenAreRemovedOnTheWayOut) {
  test::TempDir tmp;
  const QString writing = tmp.file("a.part-1.mp4"), done = tmp.file("b.part-2.mp4"),
                result = tmp.file("b.mp4");
  for (const QString &f : {writing, done, result})
    test::write_file(f, "x");
  // Must stay in scope until the cleanup below has run.
  PendingFile still(writing);
  { PendingFile finished(done); }
  remove_pending_files();
  EXPECT_FALSE(QFileInfo::exists(writing));
  EXPECT_TRUE(QFileInfo::exists(done));
  EXPECT_TRUE(QFileInfo::exists(result));
}

} // namespace
} // namespace avbatch
