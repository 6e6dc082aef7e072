#include "media_files/pending_files.h"
#include "test_support.h"

#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace avbatch {
namespace {

TEST(PendingFiles, OnlyFilesStillBeingWrittenAreRemovedOnTheWayOut) {
  test::TempDir tmp;
  const QString writing = tmp.file("a.part-1.mp4"), done = tmp.file("b.part-2.mp4"),
                result = tmp.file("b.mp4");
  for (const QString &f : {writing, done, result})
    test::write_file(f, "x");
  PendingFile still(writing);
  { PendingFile finished(done); }
  remove_pending_files();
  EXPECT_FALSE(QFileInfo::exists(writing));
  EXPECT_TRUE(QFileInfo::exists(done));
  EXPECT_TRUE(QFileInfo::exists(result));
}

// Once the way out has begun, a job that ends (its tool just killed) leaves
// its file listed for removal, and a job that would start another file waits
// instead. Closing is for good, so it runs in a child process.
TEST(PendingFilesDeathTest, ClosedListKeepsEndingJobsFilesAndHoldsNewOnesBack) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir tmp;
  const QString ending = tmp.file("ending.part.mp4"), later = tmp.file("later.part.mp4");
  EXPECT_EXIT(
      {
        auto *job = new PendingFile(ending);
        test::write_file(ending, "x");
        close_pending_files();
        delete job; // the job ends after its tool was killed
        std::atomic<bool> registered{false};
        std::thread next_job([&] {
          const PendingFile another(later);
          registered = true;
          test::write_file(later, "x");
        });
        next_job.detach();
        QThread::msleep(300);
        remove_pending_files();
        std::_Exit(registered ? 2 : QFileInfo::exists(ending) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(QFileInfo::exists(ending));
  EXPECT_FALSE(QFileInfo::exists(later));
}

} // namespace
} // namespace avbatch
