// The sound options on avbatch-cli's command line: read in process, and
// run by the real program, whose --json lines give the loudness measured.

#include "cli/cli_options.h"
#include "cli/job_report.h"
#include "cli_support.h"

#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

#include <limits>

namespace avbatch::cli {
namespace {

// Checks the sound options at three depths: parsed in process, written into a JSON line from a
// hand-built job result, and run by the real program, whose outputs ffmpeg then measures again.
// The helper here puts the program's name in front, so the tests' argument lists begin at the
// command, and the kind of the parsed result decides whether a test goes on to its options or its
// text. Tests share no state; only the last one makes media, in a temporary folder of its own.
ParsedCommandLine parse(const QStringList &args) {
  return parse_command_line(QStringList{"avbatch-cli"} + args);
}

// The whole SoundOptions is compared, not just the fields a row sets, so an option that disturbs
// another's default fails too. Rows such as "--original-gain", "-3" also pin that a separate word
// starting with a minus is read as the value, not as an option.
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
    // In the row with only --keep-original the flag stands right before v.mp4; if it took a value
    // it would swallow the video and the inputs would come out empty.
    EXPECT_EQ(p.options.inputs, QStringList{"v.mp4"}) << c.why;
  }
}

TEST(CliSoundOptions, ExtractionTakesTheLoudnessOnly) {
  const ParsedCommandLine p = parse({"extract", "--loudness", "-16", "v.mp4"});
  ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run) << p.text.toStdString();
  EXPECT_EQ(p.options.sound, (SoundOptions{.loudness_lufs = -16}));
  // The values are joined with '=' so that each entry stays one argument and the loop can pass it
  // as it is.
  for (const char *replace_only : {"--keep-original", "--fade-in=1", "--start=1"})
    EXPECT_EQ(parse({"extract", replace_only, "v.mp4"}).kind, ParsedCommandLine::Kind::UsageError)
        << replace_only;
  // The same -14 is accepted for replace, so it is the command that makes this an error, not the
  // value.
  EXPECT_EQ(parse({"mute", "--loudness", "-14", "v.mp4"}).kind,
            ParsedCommandLine::Kind::UsageError);
}

// The rows mix unreadable values, values out of range (-80 and -3 are refused for --loudness,
// while -14 and -23 pass above) and options given without the one they depend on. In that last
// case the name expected is the missing option: "--original-gain -6" alone must lead the user to
// --keep-original.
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
      {{"--track-title", "Music"}, "--add-track"},
      {{"--track-language", "eng"}, "--add-track"},
      {{"--add-track", "--track-language", "english"}, "--track-language"},
      {{"--add-track", "--track-title", " "}, "--track-title"},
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
  // Each entry that takes a value includes its placeholder, so changing the placeholder or the
  // spacing in the help text breaks this test.
  for (const char *name :
       {"--keep-original", "--original-gain DB", "--music-gain DB",
        "--duck off|light|medium|strong", "--loudness LUFS", "--fade-in SECONDS", "--start SECONDS",
        "--add-track", "--track-title TITLE", "--track-language CODE"})
    EXPECT_TRUE(replace.contains(name)) << name;
  const QString extract = parse({"extract", "--help"}).text;
  EXPECT_TRUE(extract.contains("--loudness LUFS"));
  EXPECT_FALSE(extract.contains("--keep-original"));
  EXPECT_FALSE(parse({"mute", "--help"}).text.contains("--loudness"));
}

// The JSON line gives the loudness the job measured in its output, to the
// hundredth, and whether that met the target; a true peak without a number
// (silence) is null.
TEST(CliSoundOptions, AJobsJsonLineCarriesTheLoudnessItMeasured) {
  // Nothing is run here: the job and its result are filled in by hand, so the paths need not
  // exist.
  PlannedJob job{ExtractSpec{MediaPath("in/a.mp4"), {}, {}}, {MediaPath("out/a.mp3")}};
  target_of(job.spec).path = MediaPath("out/a.mp3");
  JobResult result = JobResult::done(MediaPath("out/a.mp3"), "提取完成：a.mp3");
  QJsonObject o = QJsonDocument::fromJson(job_json(job, 0, {1, result, 1}).toUtf8()).object();
  // Without a measurement the keys are left out, not set to null. contains() tells these apart;
  // reading a missing key with [] would not.
  EXPECT_FALSE(o.contains("loudness_lufs"));
  EXPECT_FALSE(o.contains("true_peak_dbtp"));
  EXPECT_FALSE(o.contains("target_met"));
  // The second figure shows that values are rounded, not cut: -1.2051 becomes -1.21, where cutting
  // would give -1.20. The third member is left out, and its default counts as target met.
  result.loudness = clip::Loudness{-14.0349, -1.2051};
  o = QJsonDocument::fromJson(job_json(job, 0, {1, result, 1}).toUtf8()).object();
  EXPECT_EQ(o["loudness_lufs"].toDouble(), -14.03);
  EXPECT_EQ(o["true_peak_dbtp"].toDouble(), -1.21);
  EXPECT_EQ(o["target_met"], QJsonValue(true));
  // JSON has no number for infinity, hence the null peak, while the loudness of -70 is still
  // written as a number.
  result.loudness = clip::Loudness{-70, -std::numeric_limits<double>::infinity(), false};
  o = QJsonDocument::fromJson(job_json(job, 0, {1, result, 1}).toUtf8()).object();
  EXPECT_EQ(o["loudness_lufs"].toDouble(), -70);
  EXPECT_TRUE(o["true_peak_dbtp"].isNull());
  EXPECT_EQ(o["target_met"], QJsonValue(false));
}

// The options reach the jobs the program plans: each output measures at its
// target, as the line says and as ffmpeg measures the file.
TEST(CliSoundOptions, TheProgramBringsItsOutputsToTheLoudnessAndSaysSo) {
  test::TempDir tmp;
  test::VideoSpec spec;
  spec.seconds = 3;
  const QString video = test::make_video(tmp.file("in/clip.mp4"), spec);
  const QString music = test::make_sound(tmp.file("in/bgm.wav"), "0.05*sin(2*PI*440*t)", 3);
  const struct {
    QStringList args;
    double target;
  } cases[] = {
      {{"extract", "--loudness", "-16"}, -16},
      {{"replace", "--audio", music, "--keep-original", "--duck", "medium", "--loudness", "-14"},
       -14},
  };
  for (const auto &c : cases) {
    // The command's name serves as the folder name, so the two cases never meet in one output
    // folder.
    const QString out = tmp.file(c.args.first());
    const test::CliResult r = test::run_cli(c.args + QStringList{"--json", "-o", out, video});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QJsonObject> lines = test::json_lines(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString(); // the job and the summary
    const QJsonObject &job = lines.first();
    // The file measured is the one the line itself names, so a wrong output path in the JSON fails
    // here as well.
    const test::LoudnessReading reading = test::ffmpeg_loudness(job["output"].toString());
    EXPECT_NEAR(reading.integrated_lufs, c.target, 0.5) << c.args.first().toStdString();
    EXPECT_LE(reading.true_peak_dbtp, -1.0);
    // The two readings are of the same file, so they must agree more closely than the output must
    // hit its target: 0.15 here against 0.5 above.
    EXPECT_NEAR(job["loudness_lufs"].toDouble(), reading.integrated_lufs, 0.15);
    EXPECT_NEAR(job["true_peak_dbtp"].toDouble(), reading.true_peak_dbtp, 0.2);
    EXPECT_EQ(job["target_met"], QJsonValue(true));
  }
  // A target that silence cannot reach: done, with the warning in the log
  // and in the line.
  spec.frequency = 0;
  const QString silent = test::make_video(tmp.file("in/silent.mp4"), spec);
  const test::CliResult quiet = test::run_cli({"extract", "--format", "wav", "--loudness", "-14",
                                               "--json", "-o", tmp.file("quiet"), silent});
  // A missed target is a warning, not a failure, so the exit status stays 0.
  ASSERT_EQ(quiet.status, 0) << quiet.err.toStdString();
  // Copied, not bound to a reference, because the list is a temporary that is gone after this
  // statement. The job's line comes before the summary, so it is the first.
  const QJsonObject warned = test::json_lines(quiet.out).first();
  EXPECT_EQ(warned["outcome"].toString(), "done");
  EXPECT_EQ(warned["target_met"], QJsonValue(false));
  EXPECT_TRUE(warned["log"].toString().startsWith(QStringLiteral("提取完成：silent.wav（警告：")))
      << warned["log"].toString().toStdString();
  // Without --loudness nothing is measured.
  const test::CliResult plain =
      test::run_cli({"extract", "--json", "-o", tmp.file("plain"), video});
  ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
  EXPECT_FALSE(test::json_lines(plain.out).first().contains("loudness_lufs"));
}

} // namespace
} // namespace avbatch::cli
