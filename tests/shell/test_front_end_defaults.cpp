// The window and avbatch-cli start from the same settings: what a fresh
// window would plan is what the command line plans without options.

#include "batch/settings.h"
#include "cli/cli_options.h"
#include "shell/sound_settings.h"
#include "window_fixture.h"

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
  window_settings()->clear();
  const test::TestWindow window;
  const MainWindow &app = window.app;

  const cli::CliOptions extract = cli_defaults({"extract"});
  const ExtractOptions window_extract =
      read_extract_options({{},
                            read_audio_format(app.format_text()),
                            app.bitrate_text(),
                            read_samplerate(app.sample_rate_text())});
  const ExtractOptions cli_extract =
      read_extract_options({{}, extract.format, extract.bitrate, extract.sample_rate});
  EXPECT_EQ(window_extract.format, cli_extract.format);
  EXPECT_EQ(window_extract.bitrate, cli_extract.bitrate);
  EXPECT_EQ(window_extract.sample_rate, cli_extract.sample_rate);
  // The texts themselves too, as the user sees them.
  EXPECT_EQ(app.bitrate_text(), extract.bitrate);
  EXPECT_EQ(app.sample_rate_text(), QString::number(extract.sample_rate));

  const cli::CliOptions mute = cli_defaults({"mute"});
  EXPECT_EQ(read_video_mode(app.video_mode_text()), mute.mode);

  const cli::CliOptions replace = cli_defaults({"replace", "--audio", "a.mp3"});
  const ReplaceOptions window_replace =
      read_replace_options({{},
                            read_fade_out(app.fade_out_text()),
                            read_video_mode(app.video_mode_text()),
                            app.random_assignment(),
                            app.cyclic_assignment()});
  const ReplaceOptions cli_replace =
      read_replace_options({{}, replace.fade_out_sec, replace.mode, replace.random, replace.cycle});
  EXPECT_EQ(window_replace.mode, cli_replace.mode);
  EXPECT_EQ(window_replace.fade_out_sec, cli_replace.fade_out_sec);
  EXPECT_EQ(app.fade_out_text(), QString::number(replace.fade_out_sec));
  EXPECT_EQ(app.random_assignment(), replace.random);
  EXPECT_EQ(app.cyclic_assignment(), replace.cycle);
  EXPECT_EQ(app.worker_limit(), replace.workers);

  // The sound options, with nothing remembered.
  EXPECT_EQ(app.sound_options(), replace.sound);
  EXPECT_EQ(app.sound_options().loudness_lufs, extract.sound.loudness_lufs);
}

} // namespace
} // namespace avbatch
