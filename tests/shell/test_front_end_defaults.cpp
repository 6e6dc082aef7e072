// The window and avbatch-cli start from the same settings: what a fresh
// window would plan is what the command line plans without options.

#include "batch/settings.h"
#include "cli/cli_options.h"
#include "fake_seam.h"
#include "shell/app.h"

#include <gtest/gtest.h>

namespace avbatch {
namespace {

cli::CliOptions cli_defaults(const QStringList &command) {
  const cli::ParsedCommandLine parsed =
      cli::parse_command_line(QStringList{"avbatch-cli"} + command + QStringList{"in.mp4"});
  EXPECT_EQ(parsed.kind, cli::ParsedCommandLine::Kind::Run) << parsed.text.toStdString();
  return parsed.options;
}

TEST(FrontEndDefaults, AFreshWindowAndTheBareCommandLineReadTheSameOptions) {
  App app(false, std::make_unique<test::FakeSeam>());

  const cli::CliOptions extract = cli_defaults({"extract"});
  const ExtractOptions window_extract = read_extract_options(
      {{}, read_audio_format(app.extract_fmt()), app.extract_bitrate(), app.extract_samplerate()});
  const ExtractOptions cli_extract =
      read_extract_options({{}, extract.format, extract.bitrate, extract.sample_rate});
  EXPECT_EQ(window_extract.format, cli_extract.format);
  EXPECT_EQ(window_extract.bitrate, cli_extract.bitrate);
  EXPECT_EQ(window_extract.sample_rate, cli_extract.sample_rate);
  // The texts themselves too, as the user sees them.
  EXPECT_EQ(app.extract_bitrate(), extract.bitrate);
  EXPECT_EQ(app.extract_samplerate(), extract.sample_rate);

  const cli::CliOptions mute = cli_defaults({"mute"});
  EXPECT_EQ(read_video_mode(app.video_out_mode()), mute.mode);

  const cli::CliOptions replace = cli_defaults({"replace", "--audio", "a.mp3"});
  const ReplaceOptions window_replace = read_replace_options({{},
                                                              app.fade_out_var(),
                                                              read_video_mode(app.video_out_mode()),
                                                              app.random_assign_var(),
                                                              app.loop_assign_var()});
  const ReplaceOptions cli_replace =
      read_replace_options({{}, replace.fade, replace.mode, replace.random, replace.cycle});
  EXPECT_EQ(window_replace.mode, cli_replace.mode);
  EXPECT_EQ(window_replace.fade_out_sec, cli_replace.fade_out_sec);
  EXPECT_EQ(app.fade_out_var(), replace.fade);
  EXPECT_EQ(app.random_assign_var(), replace.random);
  EXPECT_EQ(app.loop_assign_var(), replace.cycle);
  EXPECT_EQ(app.workers, replace.workers);
}

} // namespace
} // namespace avbatch
