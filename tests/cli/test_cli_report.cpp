// What avbatch-cli makes of a job's result text, and its progress line.

#include "cli/cli_options.h"
#include "cli/job_report.h"
#include "cli/terminal.h"

#include <gtest/gtest.h>

namespace avbatch::cli {
namespace {

TEST(CliReport, OutcomeFollowsTheResultTextsPhrase) {
  const struct {
    const char *text;
    Outcome want;
  } cases[] = {
      {"提取完成：a.mp3", Outcome::Done},
      {"静音完成（优先保真）：a.mp4", Outcome::Done},
      {"替换完成（兼容重编码）：a.mp4", Outcome::Done},
      {"跳过（无音轨）：a.mp4", Outcome::Skipped},
      {"跳过（时长异常）：a.mp4", Outcome::Skipped},
      {"跳过（输出文件 a.mp4 已存在）：a.mkv", Outcome::Skipped},
      {"出错：无法打开：a.mp4", Outcome::Failed},
      {"出错：", Outcome::Failed},
      {"静音失败（优先保真 copy 出错）：a.mp4\n尾部\n建议：…", Outcome::Failed},
      {"替换失败（兼容重编码出错）：a.mp4\n", Outcome::Failed},
      // A file name is no phrase: only the text before the first "：" counts.
      {"提取完成：跳过失败.mp3", Outcome::Done},
  };
  for (const auto &c : cases)
    EXPECT_EQ(outcome_of(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(CliReport, AJobThatNumberedOnReportsTheFileItWrote) {
  PlannedJob job{MediaPath("in/a.mp4"), MediaPath("out/a.mp4"), std::nullopt, {}};
  EXPECT_EQ(written_output(job, QStringLiteral("静音完成（优先保真）：a.mp4")).text(), "out/a.mp4");
  EXPECT_EQ(written_output(job, QStringLiteral("静音完成（优先保真）：a_1.mp4")).text(),
            "out/a_1.mp4");
  // A skip or a failure names the video, not an output.
  EXPECT_EQ(written_output(job, QStringLiteral("跳过（无音轨）：b.mp4")).text(), "out/a.mp4");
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
