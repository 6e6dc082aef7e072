// Each front end words what a user may do about a failure in its own terms:
// the window names its controls, the command line its options. The jobs
// themselves name neither.

#include "batch/planning.h"
#include "cli/cli_words.h"
#include "shell/result_words.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

using namespace test;

// Pushes one JobResult through both wording functions, window_log_text and cli_log_text, and
// compares the whole strings. The first test gets its result from a real extract job that fails on
// a bad bitrate; the second builds results by hand to set the advice directly. In both, the
// differing words are added from what the result carries beside its text.
TEST(ResultWords, ABitrateTheEncoderCannotTakeIsExplainedInEachFrontEndsTerms) {
  TempDir tmp;
  VideoSpec spec;
  spec.seconds = 1;
  const MediaPath video(make_video(tmp.file("clip.mp4"), spec));
  ExtractOptions options;
  options.bitrate = "999zz";
  const JobResult r =
      run_planned(plan_extract_jobs({video}, MediaPath(tmp.file("out")), options).front());
  EXPECT_EQ(r.outcome, JobOutcome::Failed);
  EXPECT_EQ(r.fail_reason, FailReason::BadBitrate);
  // The window's wording puts 「 before a control's name, as in 「比特率：」, so finding none shows that
  // the job's own text names no control.
  EXPECT_FALSE(r.log_text.contains(QStringLiteral("「"))) << r.log_text.toStdString();
  EXPECT_EQ(
      window_log_text(r),
      QStringLiteral("出错：比特率“999zz”无效：请在「比特率：」中填写如 128k、192k、320k 的值。"));
  EXPECT_EQ(
      cli::cli_log_text(r),
      QStringLiteral("出错：比特率“999zz”无效：请用 --bitrate 给出如 128k、192k、320k 的值。"));
}

TEST(ResultWords, TheAdviceToReencodeFollowsOnALineOfItsOwn) {
  const JobResult advised = JobResult::failed(
      FailReason::ToolFailed, QStringLiteral("静音失败（优先保真 copy 出错）：a.mkv\n尾部"),
      Advice::CompatMode);
  // The text already holds a newline before 尾部, so the advice becomes the third line.
  EXPECT_EQ(window_log_text(advised),
            QStringLiteral("静音失败（优先保真 copy 出错）：a.mkv\n尾部\n"
                           "建议：将「视频输出」切换为【兼容模式（重编码）】再试。"));
  EXPECT_EQ(cli::cli_log_text(advised),
            QStringLiteral("静音失败（优先保真 copy 出错）：a.mkv\n尾部\n"
                           "建议：加上 --mode compat（重编码）再试。"));
  // Without an Advice argument both functions give the text back unchanged, with no trailing
  // newline.
  const JobResult plain = JobResult::failed(FailReason::ToolFailed, QStringLiteral("失败"));
  EXPECT_EQ(window_log_text(plain), QStringLiteral("失败"));
  EXPECT_EQ(cli::cli_log_text(plain), QStringLiteral("失败"));
}

} // namespace
} // namespace avbatch
