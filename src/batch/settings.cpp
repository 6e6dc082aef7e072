/*
 * Turns the window's texts into typed values, and the settings of each command into the options
 * its jobs take. Text that does not parse becomes a default instead of an error, so the readers
 * hand back a value for whatever was typed. The functions keep no state and can be called in any
 * order.
 */
#include "batch/settings.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace avbatch {

MediaPath read_out_dir(const QString &text) {
  const QString t = text.trimmed();
  return MediaPath(t.isEmpty() ? QDir::currentPath() : t);
}

QString audio_format_label(AudioFormat format) {
  switch (format) {
  case AudioFormat::Copy:
    return QStringLiteral("原始格式（不转码）");
  case AudioFormat::AsrWav:
    return QStringLiteral("语音识别 WAV（16 kHz 单声道）");
  case AudioFormat::Mp3:
  case AudioFormat::Wav:
  case AudioFormat::Flac:
    break;
  }
  return audio_format_name(format);
}

AudioFormat read_audio_format(const QString &text) {
  if (const std::optional<AudioFormat> named = audio_format_named(text))
    return *named;
  // Names were tried first; the labels are compared here with outer white space and letter case
  // ignored.
  for (AudioFormat f : audio_formats())
    if (text.trimmed().compare(audio_format_label(f), Qt::CaseInsensitive) == 0)
      return f;
  return AudioFormat::Mp3;
}

namespace {

// Plain decimal numbers only: "1,000" is no number here.
QLocale number_locale() {
  // The C locale fixes the decimal point as a dot, whatever the system's language.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  return c;
}

} // namespace

int read_samplerate(const QString &text) {
  bool ok = false;
  const int v = number_locale().toInt(text.trimmed(), &ok);
  // "0" parses but still gives the default; a negative number passes through as it is.
  return ok && v != 0 ? v : DEFAULT_SAMPLE_RATE;
}

double read_fade_out(const QString &text) {
  bool ok = false;
  const double v = number_locale().toDouble(text.trimmed(), &ok);
  // "inf" and "nan" parse as numbers in the C locale, so they are turned away by the finiteness
  // test.
  return ok && std::isfinite(v) ? v : DEFAULT_FADE_OUT_SEC;
}

VideoMode read_video_mode(const QString &label) {
  return label.trimmed().startsWith(QStringLiteral("兼容")) ? VideoMode::Compat
                                                            : VideoMode::Fidelity;
}

ExtractOptions read_extract_options(const ExtractSettings &s) {
  // A copy is the sound as it is: there is no loudness to bring it to.
  const bool copy = s.format == AudioFormat::Copy;
  ExtractOptions o;
  o.format = s.format;
  o.bitrate = s.bitrate.trimmed();
  o.sample_rate = s.sample_rate;
  o.loudness_lufs = copy ? std::nullopt : s.loudness_lufs;
  o.measure_loudness = !copy && s.measure_loudness;
  o.keep_location = s.keep_location;
  o.keep_dates = s.keep_dates;
  o.all_tracks = s.all_tracks;
  return o;
}

MuteOptions read_mute_options(const MuteSettings &s) {
  return {s.mode, s.keep_dates};
}

NormalizeOptions read_normalize_options(const NormalizeSettings &s) {
  return {s.mode, s.loudness_lufs, s.measure_loudness, s.keep_dates};
}

ReplaceOptions read_replace_options(const ReplaceSettings &s) {
  // Filled by position: the order must follow the fields of ReplaceOptions, and two neighbouring
  // bools swapped would still compile.
  return {s.mode, s.fade_out_sec, s.sound, s.measure_loudness, s.keep_dates, s.added_track};
}

} // namespace avbatch
