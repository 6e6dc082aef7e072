#include "window_fixture.h"

#include "shell/window_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace avbatch {
namespace {

using test::wait_until;

struct Runner : test::TestWindow {
  // A completed batch creates and opens the output folder: keep it out of
  // the current folder.
  Runner() { set_out_dir(tmp.file("output")); }

  // Every line of the log, each job's text ending in a line break.
  QStringList log_lines() const {
    QString text = child<QPlainTextEdit>(app, "logView")->toPlainText();
    EXPECT_TRUE(text.isEmpty() || text.endsWith('\n'));
    text.chop(1);
    QStringList lines = text.isEmpty() ? QStringList() : text.split('\n');
    if (!lines.isEmpty() && is_summary(lines.last()))
      lines.removeLast();
    return lines;
  }
};

// A result whose log text is `text`: a job that wrote its file.
JobResult logged(const QString &text) {
  return JobResult::done(MediaPath(QStringLiteral("/nowhere/out.mp3")), text);
}

// Jobs that count how many of them run at the same time. A job may be held
// until a number of jobs have started or until `release` is set, so that the
// tests do not depend on how fast threads start on a loaded machine.
struct Gauge {
  std::atomic<int> now{0}, peak{0}, started{0};
  std::atomic<bool> release{false};

  Job job(QString text, int ms, int hold_until_started = 0, bool hold_until_released = false) {
    return [this, text, ms, hold_until_started, hold_until_released] {
      ++started;
      int n = ++now;
      int p = peak.load();
      while (n > p && !peak.compare_exchange_weak(p, n)) {
      }
      QElapsedTimer t;
      t.start();
      while ((started < hold_until_started || (hold_until_released && !release)) &&
             t.elapsed() < 10000)
        QThread::msleep(2);
      QThread::msleep(ms);
      --now;
      return logged(text);
    };
  }
};

// A job that runs until `release` is set.
Job held_until(const std::atomic<bool> &release, const QString &text) {
  return [&release, text] {
    while (!release)
      QThread::msleep(5);
    return logged(text);
  };
}

TEST(BatchWindow, TenJobsRunOnAtMostFourWorkersWithOneLogLineEach) {
  Runner r;
  Gauge g;
  std::vector<Job> jobs;
  for (int i = 0; i < 10; ++i)
    jobs.push_back(g.job(QStringLiteral("提取完成：%1.mp3").arg(i), 20, 4));
  ASSERT_TRUE(r.app.run_batch(jobs));
  EXPECT_EQ(r.status(), QStringLiteral("开始处理 10 个任务…"));
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->maximum(), 10);
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(g.peak.load(), 4);
  QStringList lines = r.log_lines();
  EXPECT_EQ(lines.size(), 10);
  lines.sort();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(lines[i], QStringLiteral("提取完成：%1.mp3").arg(i));
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 10);
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
  // Auto-open was ticked: the output folder is shown once at the end.
  EXPECT_EQ(r.seam->opened.size(), 1);
}

TEST(BatchWindow, OneJobStartsOneWorkerAndMultiLineTextsStayWhole) {
  Runner r;
  Gauge g;
  r.app.run_batch({g.job("静音失败（兼容重编码出错）：a.mp4\nline 1\nline 2", 1)});
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(child<QPlainTextEdit>(r.app, "logView")->toPlainText(),
            "静音失败（兼容重编码出错）：a.mp4\nline 1\nline 2\n"
            "共 1 个任务：完成 1 个，跳过 0 个，失败 0 个\n");
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 1);
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->maximum(), 1);
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
}

TEST(BatchWindow, AThrowingJobIsLoggedAndTheBatchGoesOn) {
  Runner r;
  std::vector<Job> jobs{
      [] { return JobResult::done(MediaPath("a.mp3"), "提取完成：a.mp3"); },
      []() -> JobResult { throw std::runtime_error("无法打开文件：b.mp4"); },
      []() -> JobResult { throw 42; },
      [] { return JobResult::done(MediaPath("c.mp3"), "提取完成：c.mp3"); },
  };
  r.app.set_worker_limit(1); // list order is log order with one worker
  r.app.run_batch(jobs);
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(
      r.log_lines(),
      QStringList({QStringLiteral("提取完成：a.mp3"), QStringLiteral("出错：无法打开文件：b.mp4"),
                   QStringLiteral("出错："), QStringLiteral("提取完成：c.mp3")}));
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 4);
  EXPECT_EQ(r.status(), QStringLiteral("完成：成功 2 个，失败 2 个，跳过 0 个"));
}

// The end of a batch tells failures from successes: the counts after
// "完成", the status in the error colour, the log's summary line; and only a
// batch that wrote something opens its folder.
TEST(BatchWindow, TheEndSaysWhatFailedAndOnlyAWrittenFileOpensTheFolder) {
  Runner r;
  auto *status = child<QLabel>(r.app, "statusLabel");
  const auto failing = [](int n) {
    return [n]() {
      return JobResult::failed(FailReason::Error, QStringLiteral("出错：坏文件 %1").arg(n));
    };
  };
  const auto writing = [] { return logged(QStringLiteral("提取完成：a.mp3")); };
  const struct {
    const char *what;
    std::vector<Job> jobs;
    bool opens; // whether the desktop can show the folder
    const char *status;
    const char *look;
    const char *last_line;
    int opened;
  } cases[] = {
      {"every job failed",
       {failing(1), failing(2), failing(3)},
       true,
       "完成：成功 0 个，失败 3 个，跳过 0 个",
       "errorLabel",
       "共 3 个任务：完成 0 个，跳过 0 个，失败 3 个",
       0},
      {"one written, one failed",
       {writing, failing(1)},
       true,
       "完成：成功 1 个，失败 1 个，跳过 0 个",
       "errorLabel",
       "共 2 个任务：完成 1 个，跳过 0 个，失败 1 个",
       1},
      {"all written",
       {writing},
       true,
       "完成",
       "label",
       "共 1 个任务：完成 1 个，跳过 0 个，失败 0 个",
       1},
      {"no file manager", {writing}, false, "完成", "label", "", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    r.seam->opened.clear();
    r.seam->opens = c.opens;
    ASSERT_TRUE(r.app.run_batch(c.jobs));
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.status(), QString::fromUtf8(c.status));
    EXPECT_EQ(status->property(avbatch::LOOK_PROPERTY).toString(), c.look);
    EXPECT_EQ(r.seam->opened.size(), c.opened);
    // Nothing written, nothing made: the folder is not even created.
    if (c.opened == 0) {
      EXPECT_FALSE(QFileInfo::exists(r.tmp.file("output")));
    }
    if (c.opens)
      EXPECT_EQ(r.last_log_line(), QString::fromUtf8(c.last_line));
    else
      EXPECT_EQ(r.last_log_line(), QStringLiteral("无法打开文件夹：%1（没有可用的文件管理器）")
                                       .arg(r.seam->opened.value(0)));
  }
}

// On the way, the status counts as the command line's progress line does:
// finished and planned, the percentage, the time so far and the estimate.
TEST(BatchWindow, TheStatusShowsTheProgressOnTheWay) {
  Runner r;
  std::atomic<bool> release{false};
  r.app.set_worker_limit(1);
  ASSERT_TRUE(r.app.run_batch(
      {[] { return logged("a"); }, held_until(release, "b"), held_until(release, "c")}));
  EXPECT_EQ(r.status(), QStringLiteral("开始处理 3 个任务…"));
  const QRegularExpression progress(
      QStringLiteral("^进度 1/3（33%）  已用 0:0\\d  预计剩余 (0:0\\d|0:1\\d)$"));
  EXPECT_TRUE(wait_until([&] { return progress.match(r.status()).hasMatch(); }, 10000))
      << r.status().toStdString();
  release = true;
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
  // Nothing redraws the progress over the end's status.
  QTest::qWait(600);
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
}

TEST(BatchWindow, StopWithWaitingJobsSkipsThemAndOpensNothing) {
  Runner r;
  Gauge g;
  std::vector<Job> jobs;
  for (int i = 0; i < 12; ++i)
    jobs.push_back(g.job(QString("done %1").arg(i), 0, 0, true));
  r.app.run_batch(jobs);
  ASSERT_TRUE(wait_until([&] { return g.started.load() == 4; }));
  r.app.stop();
  g.release = true;
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(g.started.load(), 4); // the running four finish, nothing else starts
  EXPECT_EQ(r.status(),
            QStringLiteral("已停止（已完成 4 个，剩余跳过）：成功 4 个，失败 0 个，跳过 0 个"));
  EXPECT_EQ(r.last_log_line(),
            QStringLiteral("共 12 个任务：完成 4 个，跳过 0 个，失败 0 个，未运行 8 个（已停止）"));
  QStringList lines = r.log_lines();
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines.last(), QStringLiteral("用户触发停止：剩余任务已跳过。"));
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 4);
  EXPECT_TRUE(r.seam->opened.isEmpty());
}

TEST(BatchWindow, StopAfterTheLastJobWasHandedOutEndsAsDone) {
  Runner r;
  Gauge g;
  std::vector<Job> jobs;
  for (int i = 0; i < 3; ++i)
    jobs.push_back(g.job("x", 0, 0, true));
  r.app.run_batch(jobs);
  ASSERT_TRUE(wait_until([&] { return g.started.load() == 3; }));
  r.app.stop();
  g.release = true;
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
  EXPECT_EQ(r.log_lines().size(), 3);
  EXPECT_EQ(r.seam->opened.size(), 1);
}

TEST(BatchWindow, StopWhileIdleChangesNothingAndTheNextBatchRunsInFull) {
  Runner r;
  r.app.stop();
  QApplication::processEvents();
  EXPECT_EQ(r.status(), QStringLiteral("就绪"));
  Gauge g;
  r.app.run_batch({g.job("a", 1), g.job("b", 1)});
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
  EXPECT_EQ(r.log_lines().size(), 2);
}

TEST(BatchWindow, AutoOpenIsTheChoiceMadeWhenTheBatchStarted) {
  Runner r;
  Gauge g;
  r.app.run_batch({g.job("a", 200)});
  child<QCheckBox>(r.app, "openWhenDoneCheck")->setChecked(false); // unticked during the batch
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.seam->opened.size(), 1);

  r.app.run_batch({g.job("b", 200)});
  child<QCheckBox>(r.app, "openWhenDoneCheck")->setChecked(true); // ticked during the batch
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.seam->opened.size(), 1);
}

TEST(BatchWindow, EachBatchStartsWithAnEmptyLogAndABarAtZero) {
  Runner r;
  Gauge g;
  r.app.run_batch({g.job("first", 1), g.job("first", 1)});
  ASSERT_TRUE(r.ended());
  std::atomic<bool> release{false};
  r.app.run_batch({held_until(release, "second")});
  EXPECT_TRUE(child<QPlainTextEdit>(r.app, "logView")->toPlainText().isEmpty());
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 0);
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->maximum(), 1);
  release = true;
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.log_lines(), QStringList{"second"});
}

TEST(BatchWindow, ACommandDuringABatchIsRefusedWithANotice) {
  Runner r;
  std::atomic<bool> release{false};
  r.app.run_batch({held_until(release, "first")});
  Gauge g;
  EXPECT_FALSE(r.app.run_batch({g.job("second", 1)}));
  ASSERT_EQ(r.seam->boxes.size(), 1);
  EXPECT_EQ(r.seam->boxes[0].title, QStringLiteral("提示"));
  EXPECT_EQ(r.status(), QStringLiteral("开始处理 1 个任务…"));
  release = true;
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(g.started.load(), 0);
  EXPECT_EQ(r.log_lines(), QStringList{"first"});
  EXPECT_EQ(r.status(), QStringLiteral("完成"));
}

// A long batch of quick jobs: the lines of the results that finished while
// the window was busy reach the log together, in one insertion, so the
// window never repaints the log once per job.
TEST(BatchWindow, ResultsThatArriveTogetherReachTheLogInOneInsertion) {
  Runner r;
  child<QCheckBox>(r.app, "openWhenDoneCheck")->setChecked(false);
  int insertions = 0;
  QObject::connect(child<QPlainTextEdit>(r.app, "logView")->document(),
                   &QTextDocument::contentsChange,
                   [&](int, int, int added) { insertions += added > 0 ? 1 : 0; });
  std::atomic<int> ran{0};
  std::vector<Job> jobs;
  for (int i = 0; i < 300; ++i)
    jobs.push_back([&ran, i] {
      ++ran;
      return logged(QStringLiteral("提取完成：%1.mp3").arg(i));
    });
  r.app.run_batch(jobs);
  while (ran.load() < 300) // the window's thread runs no events meanwhile
    QThread::msleep(1);
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.log_lines().size(), 300);
  EXPECT_EQ(child<QProgressBar>(r.app, "progressBar")->value(), 300);
  EXPECT_LE(insertions, 5); // a few at most (a result may come just after the others)
}

} // namespace
} // namespace avbatch
