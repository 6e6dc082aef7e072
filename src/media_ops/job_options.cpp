/*
 * Ties each audio format to its name, its extension and the settings that apply to it, and checks
 * language codes. Reading a name goes through the same list and names that writing one uses, so
 * the two directions agree.
 */
#include "media_ops/job_options.h"

#include <QRegularExpression>

namespace avbatch {

QString audio_format_name(AudioFormat format) {
  switch (format) {
  case AudioFormat::Mp3:
    return QStringLiteral("mp3");
  case AudioFormat::Wav:
    return QStringLiteral("wav");
  case AudioFormat::Copy:
    return QStringLiteral("copy");
  case AudioFormat::Flac:
    return QStringLiteral("flac");
  case AudioFormat::AsrWav:
    return QStringLiteral("asr-wav");
  }
  // Reached only by a value outside the enum.
  return {};
}

QList<AudioFormat> audio_formats() {
  return {AudioFormat::Mp3, AudioFormat::Wav, AudioFormat::Copy, AudioFormat::Flac,
          AudioFormat::AsrWav};
}

std::optional<AudioFormat> audio_format_named(const QString &name) {
  const QString n = name.trimmed().toLower();
  // A format left out of audio_formats() could not be read from its name. " ASR-WAV " is trimmed
  // and lowered to "asr-wav" and matches the last entry.
  for (AudioFormat f : audio_formats())
    if (n == audio_format_name(f))
      return f;
  return std::nullopt;
}

std::optional<QString> audio_format_extension(AudioFormat format) {
  switch (format) {
  case AudioFormat::Mp3:
    return QStringLiteral(".mp3");
  case AudioFormat::Wav:
  case AudioFormat::AsrWav:
    return QStringLiteral(".wav");
  case AudioFormat::Flac:
    return QStringLiteral(".flac");
  case AudioFormat::Copy:
    break;
  }
  return std::nullopt;
}

bool format_takes_bitrate(AudioFormat format) {
  return format == AudioFormat::Mp3;
}

bool format_takes_sample_rate(AudioFormat format) {
  return format == AudioFormat::Mp3 || format == AudioFormat::Wav || format == AudioFormat::Flac;
}

bool is_language_code(const QString &code) {
  // Lower case only: "eng" passes, "ENG" and "en" do not.
  static const QRegularExpression form(QStringLiteral("^[a-z]{3}$"));
  return form.match(code).hasMatch();
}

} // namespace avbatch
