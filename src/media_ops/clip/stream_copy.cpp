#include "media_ops/clip/stream_copy.h"

#include "media_ops/clip/libav_ptr.h"

#include <QHash>

namespace avbatch::clip {

QString copied_audio_extension(const QString &codec) {
  static const QHash<QString, QString> fitting{
      {QStringLiteral("aac"), QStringLiteral(".m4a")},
      {QStringLiteral("alac"), QStringLiteral(".m4a")},
      {QStringLiteral("mp3"), QStringLiteral(".mp3")},
      {QStringLiteral("opus"), QStringLiteral(".opus")},
      {QStringLiteral("vorbis"), QStringLiteral(".ogg")},
      {QStringLiteral("flac"), QStringLiteral(".flac")},
      {QStringLiteral("ac3"), QStringLiteral(".ac3")},
      {QStringLiteral("eac3"), QStringLiteral(".eac3")},
      // WAV's PCM; big-endian PCM (a QuickTime file's "twos") is no WAV
      // sound and goes to Matroska unchanged.
      {QStringLiteral("pcm_u8"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s16le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s24le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_s32le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_f32le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_f64le"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_alaw"), QStringLiteral(".wav")},
      {QStringLiteral("pcm_mulaw"), QStringLiteral(".wav")},
  };
  return fitting.value(codec, QStringLiteral(".mka"));
}

bool container_takes(const QString &extension, const QString &codec) {
  const QByteArray name = (QStringLiteral("x") + extension).toUtf8();
  const AVOutputFormat *format = av_guess_format(nullptr, name.constData(), nullptr);
  const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(codec.toUtf8().constData());
  if (!format || !descriptor)
    return false;
  // A muxer that cannot tell (no list of its codecs) is left to try.
  return avformat_query_codec(format, descriptor->id, FF_COMPLIANCE_NORMAL) != 0;
}

} // namespace avbatch::clip
