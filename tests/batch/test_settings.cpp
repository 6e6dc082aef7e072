#include "batch/settings.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>

namespace avbatch {
namespace {

TEST(Settings, SampleRateIsAWholeNumberOr44100) {
  const struct {
    const char *text;
    int want;
  } cases[] = {
      {"48000", 48000}, {"  22050 ", 22050}, {"+8000", 8000}, {"-5", -5},       {"0", 0},
      {"", 44100},      {"abc", 44100},      {"44.1", 44100}, {"1,000", 44100}, {"4 4100", 44100},
  };
  for (const auto &c : cases)
    EXPECT_EQ(read_samplerate(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(Settings, FadeOutIsADecimalNumberOr1Point5) {
  const struct {
    const char *text;
    double want;
  } cases[] = {
      {"2", 2.0}, {" 0.5 ", 0.5}, {"0", 0.0},   {"-1", -1.0}, {"3.", 3.0},
      {"", 1.5},  {"abc", 1.5},   {"2,5", 1.5}, {"nan", 1.5}, {"inf", 1.5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(read_fade_out(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(Settings, VideoModeFollowsTheLabel) {
  EXPECT_EQ(read_video_mode(QStringLiteral("兼容模式（重编码）")), "compat");
  EXPECT_EQ(read_video_mode(QStringLiteral("  兼容")), "compat");
  EXPECT_EQ(read_video_mode(QStringLiteral("优先保真（推荐）")), "fidelity");
  EXPECT_EQ(read_video_mode(QStringLiteral("compat")), "fidelity");
  EXPECT_EQ(read_video_mode(QString()), "fidelity");
}

TEST(Settings, OutputFolderAndFormatAreTrimmed) {
  EXPECT_EQ(read_out_dir("  /data/out  ").text(), "/data/out");
  EXPECT_EQ(read_out_dir("   ").text(), MediaPath(QDir::currentPath()).text());
  EXPECT_EQ(read_extract_fmt(" WAV "), "wav");
}

} // namespace
} // namespace avbatch
