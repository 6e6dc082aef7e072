/*
 * Pins down how raw text from the settings becomes the typed values that jobs take. Text that
 * cannot be used gives a default rather than an error, so the tables set accepted inputs beside
 * those that fall back. The last test passes whole settings structs through and checks that the
 * same reading reaches the job options.
 */
#include "batch/settings.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>

namespace avbatch {
namespace {

// Surrounding blanks and a plus sign are accepted, but a decimal point, a thousands comma or an
// inner space makes the whole text fall back. A negative number passes through unchanged; only 0
// is replaced.
TEST(Settings, SampleRateIsAWholeNumberOtherThanZeroOr44100) {
  const struct {
    const char *text;
    int want;
  } cases[] = {
      {"48000", 48000}, {"  22050 ", 22050}, {"+8000", 8000}, {"-5", -5},       {"0", 44100},
      {"", 44100},      {"abc", 44100},      {"44.1", 44100}, {"1,000", 44100}, {"4 4100", 44100},
  };
  for (const auto &c : cases)
    EXPECT_EQ(read_samplerate(QString::fromUtf8(c.text)), c.want) << c.text;
}

// Zero and negative numbers are kept, not replaced by 1.5, since they are how a fade is turned
// off. Qt's number parsing accepts "nan" and "inf", so falling back for them takes a check beyond
// a successful parse.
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

// The Chinese word alone selects re-encoding, even without the rest of the label; the English
// "compat" does not, and anything unknown means fidelity.
TEST(Settings, VideoModeFollowsTheLabel) {
  EXPECT_EQ(read_video_mode(QStringLiteral("兼容模式（重编码）")), VideoMode::Compat);
  EXPECT_EQ(read_video_mode(QStringLiteral("  兼容")), VideoMode::Compat);
  EXPECT_EQ(read_video_mode(QStringLiteral("优先保真（推荐）")), VideoMode::Fidelity);
  EXPECT_EQ(read_video_mode(QStringLiteral("compat")), VideoMode::Fidelity);
  EXPECT_EQ(read_video_mode(QString()), VideoMode::Fidelity);
}

TEST(Settings, OutputFolderAndFormatAreTrimmed) {
  EXPECT_EQ(read_out_dir("  /data/out  ").text(), "/data/out");
  // A blank folder means the current one, compared through MediaPath so that both sides are
  // written the same way.
  EXPECT_EQ(read_out_dir("   ").text(), MediaPath(QDir::currentPath()).text());
  EXPECT_EQ(read_audio_format(" WAV "), AudioFormat::Wav);
  EXPECT_EQ(read_audio_format("mp3"), AudioFormat::Mp3);
  EXPECT_EQ(read_audio_format("ogg"), AudioFormat::Mp3);
}

// Each command's settings become the options its jobs take, the bitrate
// trimmed.
TEST(Settings, CommandSettingsBecomeTheJobsOptions) {
  const ExtractOptions extract = read_extract_options({"/out", AudioFormat::Wav, " 320k ", 48000});
  EXPECT_EQ(extract.format, AudioFormat::Wav);
  EXPECT_EQ(extract.bitrate, "320k");
  EXPECT_EQ(extract.sample_rate, 48000);

  EXPECT_EQ(read_mute_options({"", VideoMode::Compat}).mode, VideoMode::Compat);

  const ReplaceOptions replace = read_replace_options({"", 2.5, VideoMode::Compat, false, false});
  EXPECT_EQ(replace.mode, VideoMode::Compat);
  EXPECT_EQ(replace.fade_out_sec, 2.5);
}

} // namespace
} // namespace avbatch
