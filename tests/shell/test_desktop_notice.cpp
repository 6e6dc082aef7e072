// The words of the end-of-batch notice.

#include "shell/desktop_notice.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

TEST(BatchEndNoticeText, CountsInTheirOrderAndTheStoppedForm) {
  EXPECT_EQ(batch_end_notice_text(7, 2, 1, false),
            QStringLiteral("批处理完成：成功 7，失败 2，跳过 1"));
  EXPECT_EQ(batch_end_notice_text(3, 0, 12, true),
            QStringLiteral("已停止：成功 3，失败 0，跳过 12"));
}

} // namespace
} // namespace avbatch
