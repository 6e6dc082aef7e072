// What avbatch-cli prints of a job's result and a batch's counts, and its
// progress line.

#include "cli/cli_options.h"
#include "cli/job_report.h"
#include "cli/terminal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace avbatch::cli {
namespace {

// The JSON line reports what the job's result says: its outcome, the file
// it wrote (a name it numbered on to included), or the finished result it
// found there, else the planned name.
TEST(CliReport, AJobsJsonLineCarriesItsResult) {
  const PlannedJob job{
      ReplaceSpec{MediaPath("in/a.mp4"), {MediaPath("in/t.mp3")}, {MediaPath("out/a.mp4")}, {}},
      {MediaPath("out/a.mp4")}};
  const struct {
    JobResult result;
    const char *outcome;
    const char *output;
    const char *reason = nullptr; // skipped and failed jobs say why
  } cases[] = {
      {JobResult::done(MediaPath("out/a.mp4"), "替换完成（优先保真）：a.mp4"), "done", "out/a.mp4"},
      {JobResult::done(MediaPath("out/a_1.mp4"), "替换完成（优先保真）：a_1.mp4"), "done",
       "out/a_1.mp4"},
      // Nothing stands there for a job that wrote nothing: null.
      {JobResult::skipped(SkipReason::BadDuration, "跳过（时长异常）：a.mp4"), "skipped", "",
       "bad_duration"},
      {JobResult::skipped_finished(MediaPath("out/a_2.mp4"), "跳过（已完成）：a_2.mp4"), "skipped",
       "out/a_2.mp4", "finished"},
      {JobResult::failed(FailReason::ToolFailed, "替换失败（优先保真 mux 出错）：a.mp4\n尾部"),
       "failed", "", "tool_failed"},
      {JobResult::failed(FailReason::ToolHung, "替换失败（优先保真 mux 出错）：a.mp4\n"), "failed",
       "", "tool_hung"},
  };
  for (const auto &c : cases) {
    const QJsonObject o =
        QJsonDocument::fromJson(job_json(job, 6, {2, c.result, 1.23456}).toUtf8()).object();
    EXPECT_EQ(o["position"].toInt(), 7);
    EXPECT_EQ(o["source"].toString(), "in/a.mp4");
    EXPECT_EQ(o["audio"].toString(), "in/t.mp3");
    EXPECT_EQ(o["outcome"].toString(), c.outcome);
    EXPECT_EQ(o["output"].toString(), c.output) << c.outcome;
    EXPECT_EQ(o["output"].isNull(), QString(c.output).isEmpty()) << c.outcome;
    EXPECT_EQ(o["log"].toString(), c.result.log_text);
    EXPECT_EQ(o["seconds"].toDouble(), 1.235);
    if (c.reason)
      EXPECT_EQ(o["reason"].toString(), c.reason) << c.outcome;
    else
      EXPECT_FALSE(o.contains("reason")) << c.outcome;
  }
}

TEST(CliReport, SummaryCountsTheOutcomesAndWhatAStopLeftUnrun) {
  const BatchCounts counts{9, 4, 2, 1};
  EXPECT_EQ(summary_line(counts, false),
            QStringLiteral("共 9 个任务：完成 4 个，跳过 2 个，失败 1 个"));
  EXPECT_EQ(summary_line(counts, true),
            QStringLiteral("共 9 个任务：完成 4 个，跳过 2 个，失败 1 个，未运行 2 个（已停止）"));
  EXPECT_EQ(summary_json(counts, true),
            R"({"summary":{"done":4,"failed":1,"not_run":2,"planned":9,"skipped":2,)"
            R"("skipped_finished":0,"stopped":true}})");
  // Of the skipped, those whose finished result was there.
  const BatchCounts resumed{9, 4, 3, 2, 2};
  EXPECT_EQ(summary_line(resumed, false),
            QStringLiteral("共 9 个任务：完成 4 个，跳过 3 个（其中已完成 2 个），失败 2 个"));
  EXPECT_EQ(QJsonDocument::fromJson(summary_json(resumed, false).toUtf8())
                .object()["summary"]
                .toObject()["skipped_finished"]
                .toInt(),
            2);
}

TEST(CliReport, ProgressLineCountsAndEstimates) {
  EXPECT_EQ(progress_text(0, 8, 3), QStringLiteral("进度 0/8（0%）  已用 0:03  预计剩余 --:--"));
  EXPECT_EQ(progress_text(2, 8, 30), QStringLiteral("进度 2/8（25%）  已用 0:30  预计剩余 1:30"));
  EXPECT_EQ(progress_text(8, 8, 4000),
            QStringLiteral("进度 8/8（100%）  已用 1:06:40  预计剩余 0:00"));
}

TEST(CliReport, AShardTakesEveryNthPositionFromItsOwn) {
  const Shard second{2, 3};
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < 9; ++i)
    if (second.takes(i))
      taken.push_back(i);
  EXPECT_EQ(taken, (std::vector<std::size_t>{1, 4, 7})); // positions 2, 5, 8
}

} // namespace
} // namespace avbatch::cli
