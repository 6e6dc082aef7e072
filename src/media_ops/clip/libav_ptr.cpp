#include "media_ops/clip/libav_ptr.h"

#include "media_files/extensions.h"
#include "media_ops/clip/clip_error.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>
#include <new>

namespace avbatch::clip::detail {

FramePtr make_frame() {
  FramePtr frame(av_frame_alloc());
  if (!frame)
    throw std::bad_alloc();
  return frame;
}

PacketPtr make_packet() {
  PacketPtr packet(av_packet_alloc());
  if (!packet)
    throw std::bad_alloc();
  return packet;
}

void silence_libav_logging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

QByteArray file_url(const QString &path) {
  return "file:" + path.toUtf8();
}

DictionaryPtr media_open_options(bool reading, const QString &path) {
  AVDictionary *raw = nullptr;
  int error = av_dict_set(&raw, "protocol_whitelist", media_protocols().toUtf8().constData(), 0);
  const QString demuxers = path.isEmpty() ? media_demuxers() : demuxers_for(path);
  if (error >= 0 && reading)
    error = av_dict_set(&raw, "format_whitelist", demuxers.toUtf8().constData(), 0);
  DictionaryPtr options(raw);
  if (error < 0)
    throw std::bad_alloc();
  return options;
}

} // namespace avbatch::clip::detail
