// The batch object both front ends observe: its workers, its stop, its
// counts, and the signals that carry each finished job and the end to the
// object's own thread.

#include "batch/batch.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>

namespace avbatch {
namespace {

using test::wait_until;

// What a batch reported, in the order it reported it.
struct Reports {
  explicit Reports(Batch &batch) {
    connections[0] = QObject::connect(&batch, &Batch::job_finished, [this](const FinishedJob &job) {
      EXPECT_FALSE(ended) << "a job reported after the end";
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
      jobs.push_back(job);
    });
    connections[1] =
        QObject::connect(&batch, &Batch::finished, [this](const BatchCounts &c, bool s) {
          EXPECT_FALSE(ended) << "the end reported twice";
          EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
          ended = true;
          counts = c;
          stopped = s;
        });
  }
  ~Reports() {
    for (const QMetaObject::Connection &c : connections)
      QObject::disconnect(c);
  }
  bool wait() {
    return wait_until([this] { return ended; });
  }
  QMetaObject::Connection connections[2];
  std::vector<FinishedJob> jobs;
  bool ended = false;
  BatchCounts counts;
  bool stopped = false;
};

// Jobs that note how many of them run at the same time, on which threads,
// and that can be held until `release` is set.
struct Gauge {
  std::atomic<int> now{0}, peak{0}, started{0};
  std::atomic<bool> release{true};
  std::mutex mutex;
  std::set<QThread *> threads;

  Job job(JobResult result, int hold_until_started = 0) {
    return [this, result, hold_until_started] {
      {
        std::lock_guard lock(mutex);
        threads.insert(QThread::currentThread());
      }
      ++started;
      const int n = ++now;
      int p = peak.load();
      while (n > p && !peak.compare_exchange_weak(p, n)) {
      }
      while (!release || started < hold_until_started)
        QThread::msleep(2);
      --now;
      return result;
    };
  }
};

TEST(Batch, EachJobIsReportedOnceOnTheObjectsThreadThenTheEnd) {
  Batch batch;
  Reports reports(batch);
  Gauge g;
  std::vector<Job> jobs;
  for (int i = 0; i < 9; ++i) {
    const MediaPath out(QStringLiteral("/out/%1.mp3").arg(i));
    jobs.push_back(g.job(i % 3 == 0   ? JobResult::done(out, "done")
                         : i % 3 == 1 ? JobResult::skipped(SkipReason::OutputTaken, "skipped")
                                      : JobResult::failed(FailReason::Error, "failed"),
                         4));
  }
  ASSERT_TRUE(batch.start(jobs));
  EXPECT_TRUE(batch.is_running());
  ASSERT_TRUE(reports.wait());
  EXPECT_FALSE(batch.is_running());

  EXPECT_EQ(g.peak.load(), DEFAULT_WORKERS);
  EXPECT_FALSE(g.threads.count(QThread::currentThread())) << "a job ran on the object's thread";
  ASSERT_EQ(reports.jobs.size(), 9u);
  std::set<std::size_t> indices;
  for (const FinishedJob &job : reports.jobs) {
    indices.insert(job.index);
    const JobResult &r = job.result;
    switch (job.index % 3) {
    case 0:
      EXPECT_EQ(r.outcome, JobOutcome::Done);
      EXPECT_EQ(r.written.value_or(MediaPath()).text(),
                QStringLiteral("/out/%1.mp3").arg(job.index));
      break;
    case 1:
      EXPECT_EQ(r.outcome, JobOutcome::Skipped);
      break;
    case 2:
      EXPECT_EQ(r.outcome, JobOutcome::Failed);
      break;
    }
  }
  EXPECT_EQ(indices.size(), 9u);
  EXPECT_EQ(reports.counts.planned, 9);
  EXPECT_EQ(reports.counts.done, 3);
  EXPECT_EQ(reports.counts.skipped, 3);
  EXPECT_EQ(reports.counts.failed, 3);
  EXPECT_FALSE(reports.stopped);
}

TEST(Batch, WhatAJobThrowsBecomesAFailureAndTheOthersRun) {
  Batch batch;
  batch.set_worker_limit(1); // list order is report order with one worker
  Reports reports(batch);
  batch.start({
      [] { return JobResult::done(MediaPath("a.mp3"), "提取完成：a.mp3"); },
      []() -> JobResult { throw std::runtime_error("无法打开文件：b.mp4"); },
      []() -> JobResult { throw 42; },
      [] { return JobResult::skipped(SkipReason::OutputTaken, "跳过（无音轨）：c.mp4"); },
  });
  ASSERT_TRUE(reports.wait());
  ASSERT_EQ(reports.jobs.size(), 4u);
  const struct {
    JobOutcome outcome;
    const char *text;
  } want[] = {{JobOutcome::Done, "提取完成：a.mp3"},
              {JobOutcome::Failed, "出错：无法打开文件：b.mp4"},
              {JobOutcome::Failed, "出错："},
              {JobOutcome::Skipped, "跳过（无音轨）：c.mp4"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reports.jobs[i].index, i);
    EXPECT_EQ(reports.jobs[i].result.outcome, want[i].outcome) << i;
    EXPECT_EQ(reports.jobs[i].result.log_text, QString::fromUtf8(want[i].text));
  }
  EXPECT_EQ(reports.counts.failed, 2);
}

TEST(Batch, StopLetsTheRunningJobsFinishAndStartsNoOther) {
  const struct {
    const char *name;
    int jobs;
    bool stopped; // jobs were left unrun
  } cases[] = {{"jobs still waiting", 10, true}, {"every job handed out", 4, false}};
  for (const auto &c : cases) {
    Batch batch;
    Reports reports(batch);
    Gauge g;
    g.release = false;
    std::vector<Job> jobs;
    for (int i = 0; i < c.jobs; ++i)
      jobs.push_back(g.job(JobResult::done(MediaPath("x"), "x")));
    batch.start(jobs);
    ASSERT_TRUE(wait_until([&] { return g.started.load() == 4; })) << c.name;
    batch.stop();
    EXPECT_TRUE(batch.stop_requested());
    g.release = true;
    ASSERT_TRUE(reports.wait()) << c.name;
    EXPECT_EQ(g.started.load(), 4) << c.name;
    EXPECT_EQ(reports.jobs.size(), 4u) << c.name;
    EXPECT_EQ(reports.stopped, c.stopped) << c.name;
    EXPECT_EQ(reports.counts.not_run(), c.jobs - 4) << c.name;
  }
}

TEST(Batch, AStopWhileIdleLeavesTheNextBatchWhole) {
  Batch batch;
  batch.stop();
  Reports reports(batch);
  Gauge g;
  batch.start({g.job(JobResult::skipped(SkipReason::OutputTaken, "a")),
               g.job(JobResult::skipped(SkipReason::OutputTaken, "b"))});
  EXPECT_FALSE(batch.stop_requested());
  ASSERT_TRUE(reports.wait());
  EXPECT_EQ(reports.jobs.size(), 2u);
  EXPECT_FALSE(reports.stopped);
}

TEST(Batch, AnEmptyBatchEndsAtOnceWithNothingToReport) {
  Batch batch;
  Reports reports(batch);
  ASSERT_TRUE(batch.start({}));
  ASSERT_TRUE(reports.wait());
  EXPECT_TRUE(reports.jobs.empty());
  EXPECT_EQ(reports.counts.planned, 0);
  EXPECT_FALSE(reports.stopped);
}

TEST(Batch, ASecondStartWaitsForTheEndOfTheFirst) {
  Batch batch;
  Gauge g;
  g.release = false;
  ASSERT_TRUE(batch.start({g.job(JobResult::skipped(SkipReason::OutputTaken, "first"))}));
  Gauge other;
  EXPECT_FALSE(batch.start({other.job(JobResult::skipped(SkipReason::OutputTaken, "second"))}));
  {
    Reports reports(batch);
    g.release = true;
    ASSERT_TRUE(reports.wait());
    EXPECT_EQ(other.started.load(), 0);
    ASSERT_EQ(reports.jobs.size(), 1u);
    EXPECT_EQ(reports.jobs[0].result.log_text, "first");
  }

  Reports again(batch);
  ASSERT_TRUE(batch.start({other.job(JobResult::skipped(SkipReason::OutputTaken, "second"))}));
  ASSERT_TRUE(again.wait());
  EXPECT_EQ(again.counts.planned, 1);
  EXPECT_EQ(again.counts.skipped, 1);
}

// Counts the queued calls that reach an object.
class QueuedCalls : public QObject {
public:
  explicit QueuedCalls(QObject *watched) { watched->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MetaCall)
      ++count;
    return false;
  }
};

// Results handed over while the object's thread is busy travel together:
// however many jobs finished meanwhile, the thread is called once for them,
// so a long batch of quick jobs never floods the window's event queue.
TEST(Batch, ResultsHandedOverWhileTheThreadIsBusyArriveInOneCall) {
  Batch batch;
  QueuedCalls calls(&batch);
  Reports reports(batch);
  std::atomic<int> ran{0};
  std::vector<Job> jobs;
  for (int i = 0; i < 300; ++i)
    jobs.push_back([&ran] {
      ++ran;
      return JobResult::skipped(SkipReason::OutputTaken, "x");
    });
  batch.start(jobs);
  // The object's thread runs no events until every worker has ended.
  while (ran.load() < 300)
    QThread::msleep(1);
  ASSERT_TRUE(reports.wait());
  EXPECT_EQ(reports.jobs.size(), 300u);
  // A few calls at most (a result or a worker's end may come just after a
  // call has taken the others), never one per job.
  EXPECT_LE(calls.count, 5);
}

} // namespace
} // namespace avbatch
