// The window and avbatch-cli start from the same settings: what a fresh
// window would plan is what the command line plans without options.

#include "cli/cli_options.h"
#include "shell/sound_settings.h"
#include "window_fixture.h"

#include <QLineEdit>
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
  const WindowSettings fresh = window.app.settings();
  auto text_of = [&](const char *edit) { return child<QLineEdit>(window.app, edit)->text(); };

  const cli::CliOptions extract = cli_defaults({"extract"});
  EXPECT_EQ(fresh.format, extract.format);
  EXPECT_EQ(fresh.bitrate, extract.bitrate);
  EXPECT_EQ(fresh.sample_rate, extract.sample_rate);
  // The texts themselves too, as the user sees them.
  EXPECT_EQ(text_of("bitrateEdit"), extract.bitrate);
  EXPECT_EQ(text_of("sampleRateEdit"), QString::number(extract.sample_rate));

  const cli::CliOptions mute = cli_defaults({"mute"});
  EXPECT_EQ(fresh.mode, mute.mode);
  EXPECT_EQ(fresh.finished == FinishedOutputs::Skip, mute.skip_existing);

  const cli::CliOptions replace = cli_defaults({"replace", "--audio", "a.mp3"});
  EXPECT_EQ(fresh.mode, replace.mode);
  EXPECT_EQ(fresh.fade_out_sec, replace.fade_out_sec);
  EXPECT_EQ(text_of("fadeOutEdit"), QString::number(replace.fade_out_sec));
  EXPECT_EQ(fresh.random, replace.random);
  EXPECT_EQ(fresh.cyclic, replace.cycle);
  EXPECT_EQ(window.app.worker_limit(), replace.workers);

  // The sound options, with nothing remembered.
  EXPECT_EQ(fresh.sound, replace.sound);
  EXPECT_EQ(fresh.sound.loudness_lufs, extract.sound.loudness_lufs);
}

} // namespace
} // namespace avbatch
