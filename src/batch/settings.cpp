#include "batch/settings.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace avbatch {

MediaPath read_out_dir(const QString &text) {
  const QString t = text.trimmed();
  return MediaPath(t.isEmpty() ? QDir::currentPath() : t);
}

AudioFormat read_audio_format(const QString &text) {
  return audio_format_named(text).value_or(AudioFormat::Mp3);
}

namespace {

// Plain decimal numbers only: "1,000" is no number here.
QLocale number_locale() {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  return c;
}

} // namespace

int read_samplerate(const QString &text) {
  bool ok = false;
  const int v = number_locale().toInt(text.trimmed(), &ok);
  return ok && v != 0 ? v : DEFAULT_SAMPLE_RATE;
}

double read_fade_out(const QString &text) {
  bool ok = false;
  const double v = number_locale().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(v) ? v : DEFAULT_FADE_OUT_SEC;
}

VideoMode read_video_mode(const QString &label) {
  return label.trimmed().startsWith(QStringLiteral("兼容")) ? VideoMode::Compat
                                                            : VideoMode::Fidelity;
}

ExtractOptions read_extract_options(const ExtractSettings &s) {
  return {s.format,           s.bitrate.trimmed(), s.sample_rate, s.loudness_lufs,
          s.measure_loudness, s.keep_location,     s.keep_dates};
}

MuteOptions read_mute_options(const MuteSettings &s) {
  return {s.mode, s.keep_dates};
}

NormalizeOptions read_normalize_options(const NormalizeSettings &s) {
  return {s.mode, s.loudness_lufs, s.measure_loudness, s.keep_dates};
}

ReplaceOptions read_replace_options(const ReplaceSettings &s) {
  return {s.mode, s.fade_out_sec, s.sound, s.measure_loudness, s.keep_dates};
}

} // namespace avbatch
