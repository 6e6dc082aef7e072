// The sound options on avbatch-cli's command line, read in process.

#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace avbatch::cli {
namespace {

ParsedCommandLine parse(const QStringList &args) {
  return parse_command_line(QStringList{"avbatch-cli"} + args);
}

TEST(CliSoundOptions, ReadIntoTheReplacementsOptions) {
  const struct {
    const char *why;
    QStringList args;
    SoundOptions expected;
  } cases[] = {
      {"none given: the plain job", {}, {}},
      {"own sound kept, defaults for the rest", {"--keep-original"}, {.keep_original = true}},
      {"every option",
       {"--keep-original", "--original-gain", "-3", "--music-gain", "-9.5", "--duck", "medium",
        "--loudness", "-14", "--fade-in", "2", "--start", "12.5"},
       {.keep_original = true,
        .original_gain_db = -3,
        .music_gain_db = -9.5,
        .ducking = Ducking::Medium,
        .loudness_lufs = -14,
        .fade_in_sec = 2,
        .start_sec = 12.5}},
      {"values after '='",
       {"--loudness=-23", "--music-gain=3"},
       {.music_gain_db = 3, .loudness_lufs = -23}},
      {"duck level in any case",
       {"--keep-original", "--duck", "Strong"},
       {.keep_original = true, .ducking = Ducking::Strong}},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine p =
        parse(QStringList{"replace", "--audio", "m.mp3"} + c.args + QStringList{"v.mp4"});
    ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run) << c.why << ": " << p.text.toStdString();
    EXPECT_EQ(p.options.sound, c.expected) << c.why;
    EXPECT_EQ(p.options.inputs, QStringList{"v.mp4"}) << c.why;
  }
}

TEST(CliSoundOptions, ExtractionTakesTheLoudnessOnly) {
  const ParsedCommandLine p = parse({"extract", "--loudness", "-16", "v.mp4"});
  ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run) << p.text.toStdString();
  EXPECT_EQ(p.options.sound, (SoundOptions{.loudness_lufs = -16}));
  for (const char *replace_only : {"--keep-original", "--fade-in=1", "--start=1"})
    EXPECT_EQ(parse({"extract", replace_only, "v.mp4"}).kind, ParsedCommandLine::Kind::UsageError)
        << replace_only;
  EXPECT_EQ(parse({"mute", "--loudness", "-14", "v.mp4"}).kind,
            ParsedCommandLine::Kind::UsageError);
}

TEST(CliSoundOptions, UsageErrorsNameTheOption) {
  const struct {
    QStringList args;
    const char *named;
  } cases[] = {
      {{"--loudness", "loud"}, "--loudness"},
      {{"--loudness", "-80"}, "--loudness"},
      {{"--loudness", "-3"}, "--loudness"},
      {{"--music-gain", "abc"}, "--music-gain"},
      {{"--keep-original", "--original-gain", "40"}, "--original-gain"},
      {{"--original-gain", "-6"}, "--keep-original"},
      {{"--duck", "light"}, "--keep-original"},
      {{"--keep-original", "--duck", "huge"}, "--duck"},
      {{"--fade-in", "-1"}, "--fade-in"},
      {{"--start", "x"}, "--start"},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine p =
        parse(QStringList{"replace", "--audio", "m.mp3"} + c.args + QStringList{"v.mp4"});
    EXPECT_EQ(p.kind, ParsedCommandLine::Kind::UsageError) << c.args.join(' ').toStdString();
    EXPECT_TRUE(p.text.contains(c.named)) << p.text.toStdString();
  }
}

TEST(CliSoundOptions, HelpListsThemForTheirCommands) {
  const QString replace = parse({"replace", "--help"}).text;
  for (const char *name : {"--keep-original", "--original-gain DB", "--music-gain DB",
                           "--duck off|light|medium|strong", "--loudness LUFS", "--fade-in SECONDS",
                           "--start SECONDS"})
    EXPECT_TRUE(replace.contains(name)) << name;
  const QString extract = parse({"extract", "--help"}).text;
  EXPECT_TRUE(extract.contains("--loudness LUFS"));
  EXPECT_FALSE(extract.contains("--keep-original"));
  EXPECT_FALSE(parse({"mute", "--help"}).text.contains("--loudness"));
}

} // namespace
} // namespace avbatch::cli
