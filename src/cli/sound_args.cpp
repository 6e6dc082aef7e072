/*
 * Declares the sound options of each command and turns those found on the command line into
 * SoundOptions. read_sound_options serves every command alike, because an option that was not
 * declared simply counts as not given. It fills the fields in turn and returns at the first error,
 * so `sound` is then only partly set.
 */
#include "cli/sound_args.h"

#include "cli/number_args.h"

#include <QCommandLineParser>

namespace avbatch::cli {

namespace {

QCommandLineOption loudness_option() {
  return QCommandLineOption(
      "loudness",
      QStringLiteral("把结果的整体响度统一到 LUFS 值（如 -14 短视频平台、\n-16、-23 广播），"
                     "真峰值限制在 -1 dBTP 以下"),
      "LUFS");
}

} // namespace

QList<QCommandLineOption> sound_options_for(Command c) {
  if (c == Command::Extract)
    return {loudness_option()};
  if (c == Command::Normalize)
    return {QCommandLineOption("loudness",
                               QStringLiteral("每个声音统一到的整体响度 LUFS（默认 -14），\n"
                                              "真峰值限制在 -1 dBTP 以下"),
                               "LUFS")};
  if (c != Command::Replace)
    return {};
  // An option without a value name, such as keep-original, is a bare flag; the others expect a
  // value.
  return {
      QCommandLineOption("keep-original", QStringLiteral("保留视频原声，与音乐混在一起")),
      QCommandLineOption("original-gain", QStringLiteral("原声音量调整（dB，默认 0）"), "DB"),
      QCommandLineOption("music-gain",
                         QStringLiteral("音乐音量调整（dB；默认：保留原声时 -12，否则 0）"), "DB"),
      QCommandLineOption("duck",
                         QStringLiteral("闪避：原声响起时压低音乐（off 关，light -4 dB，\n"
                                        "medium -8 dB，strong -14 dB；默认 off）"),
                         "off|light|medium|strong"),
      loudness_option(),
      QCommandLineOption("fade-in", QStringLiteral("音乐开头淡入秒数（默认 0）"), "SECONDS"),
      QCommandLineOption("start",
                         QStringLiteral("每个音频第一次播放从第几秒开始（默认 0），\n"
                                        "循环时从头播放"),
                         "SECONDS"),
  };
}

std::optional<QString> read_sound_options(const QCommandLineParser &parser, SoundOptions &sound) {
  // Not isSet(), which warns about the options a command does not take.
  const QStringList known = parser.optionNames();
  // Each option has a single name, so comparing it with the names found is enough; an alias would
  // be missed here.
  auto given = [&](const char *name) { return known.contains(QLatin1String(name)); };

  std::optional<double> value;
  if (auto e = read_number(parser, "loudness", LOUDNESS_LUFS_RANGE, value))
    return e;
  sound.loudness_lufs = value;

  sound.keep_original = given("keep-original");
  // Needs keep_original to be set already. With --duck light alone, this error comes before the
  // level is read.
  for (const char *needs_own : {"original-gain", "duck"})
    if (given(needs_own) && !sound.keep_original)
      return QStringLiteral("--%1 只在保留原声（--keep-original）时有效").arg(needs_own);
  // read_number leaves the variable alone when its option is absent: without this reset,
  // --loudness -14 on its own would also set the original's gain to -14.
  value.reset();
  if (auto e = read_number(parser, "original-gain", ORIGINAL_GAIN_DB_RANGE, value))
    return e;
  sound.original_gain_db = value.value_or(0.0);
  value.reset();
  if (auto e = read_number(parser, "music-gain", MUSIC_GAIN_DB_RANGE, value))
    return e;
  // Stays empty when not given, since the default depends on keep_original (-12 or 0, as the help
  // says) and must differ from an explicit 0.
  sound.music_gain_db = value;
  if (given("duck")) {
    const std::optional<Ducking> d = ducking_from_name(parser.value("duck"));
    if (!d)
      return QStringLiteral("--duck 只能是 off、light、medium 或 strong：%1")
          .arg(parser.value("duck"));
    // Assigned only when the option is given; otherwise `sound` keeps the ducking it came with.
    sound.ducking = *d;
  }
  value.reset();
  if (auto e = read_number(parser, "fade-in", FADE_IN_SEC_RANGE, value))
    return e;
  sound.fade_in_sec = value.value_or(0.0);
  value.reset();
  if (auto e = read_number(parser, "start", START_SEC_RANGE, value))
    return e;
  sound.start_sec = value.value_or(0.0);
  return std::nullopt;
}

} // namespace avbatch::cli
