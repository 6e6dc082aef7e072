#include "media_ops/job_options.h"

namespace avbatch {

QString audio_format_name(AudioFormat format) {
  switch (format) {
  case AudioFormat::Mp3:
    return QStringLiteral("mp3");
  case AudioFormat::Wav:
    return QStringLiteral("wav");
  }
  return {};
}

std::optional<AudioFormat> audio_format_named(const QString &name) {
  const QString n = name.trimmed().toLower();
  for (AudioFormat f : {AudioFormat::Mp3, AudioFormat::Wav})
    if (n == audio_format_name(f))
      return f;
  return std::nullopt;
}

} // namespace avbatch
