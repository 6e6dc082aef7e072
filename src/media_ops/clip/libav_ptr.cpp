#include "media_ops/clip/libav_ptr.h"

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

} // namespace avbatch::clip::detail
