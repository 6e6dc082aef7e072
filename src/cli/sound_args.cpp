#include "cli/sound_args.h"

#include <QCommandLineParser>

#include <cmath>

namespace avbatch::cli {

namespace {

// Gains a user may give, in dB.
constexpr double MIN_GAIN_DB = -60;
constexpr double MAX_GAIN_DB = 24;
// Fade-in and start point, in seconds: up to a day.
constexpr double MAX_SECONDS = 86400;

QCommandLineOption loudness_option() {
  return QCommandLineOption(
      "loudness",
      QStringLiteral("把结果的整体响度统一到 LUFS 值（如 -14 短视频平台、\n-16、-23 广播），"
                     "真峰值限制在 -1 dBTP 以下"),
      "LUFS");
}

// The number an option gives, when it lies in [low, high].
std::optional<double> number_in(const QString &text, double low, double high) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < low || value > high)
    return std::nullopt;
  return value;
}

QString range_error(const QString &option, double low, double high, const QString &given) {
  return QStringLiteral("--%1 应为 %2 到 %3 之间的数：%4")
      .arg(option)
      .arg(low)
      .arg(high)
      .arg(given);
}

} // namespace

QList<QCommandLineOption> sound_options_for(Command c) {
  if (c == Command::Extract)
    return {loudness_option()};
  if (c != Command::Replace)
    return {};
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
  const QStringList known = parser.optionNames();
  auto given = [&](const QString &name) { return known.contains(name); };
  auto read = [&](const QString &name, double low, double high,
                  std::optional<double> &into) -> std::optional<QString> {
    if (!given(name))
      return std::nullopt;
    into = number_in(parser.value(name), low, high);
    if (!into)
      return range_error(name, low, high, parser.value(name));
    return std::nullopt;
  };

  std::optional<double> value;
  if (auto e = read("loudness", MIN_LOUDNESS_LUFS, MAX_LOUDNESS_LUFS, value))
    return e;
  sound.loudness_lufs = value;

  sound.keep_original = given("keep-original");
  for (const char *needs_own : {"original-gain", "duck"})
    if (given(needs_own) && !sound.keep_original)
      return QStringLiteral("--%1 只在保留原声（--keep-original）时有效").arg(needs_own);
  value.reset();
  if (auto e = read("original-gain", MIN_GAIN_DB, MAX_GAIN_DB, value))
    return e;
  sound.original_gain_db = value.value_or(0.0);
  value.reset();
  if (auto e = read("music-gain", MIN_GAIN_DB, MAX_GAIN_DB, value))
    return e;
  sound.music_gain_db = value;
  if (given("duck")) {
    const std::optional<Ducking> d = ducking_from_name(parser.value("duck"));
    if (!d)
      return QStringLiteral("--duck 只能是 off、light、medium 或 strong：%1")
          .arg(parser.value("duck"));
    sound.ducking = *d;
  }
  value.reset();
  if (auto e = read("fade-in", 0, MAX_SECONDS, value))
    return e;
  sound.fade_in_sec = value.value_or(0.0);
  value.reset();
  if (auto e = read("start", 0, MAX_SECONDS, value))
    return e;
  sound.start_sec = value.value_or(0.0);
  return std::nullopt;
}

} // namespace avbatch::cli
