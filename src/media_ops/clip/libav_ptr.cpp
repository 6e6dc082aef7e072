/*
 * Creates the libav objects and options the clip layer shares. A failed allocation is thrown as
 * std::bad_alloc, so callers need no null checks, whereas opening an output file returns the
 * library's error code for the caller to handle.
 */
#include "media_ops/clip/libav_ptr.h"

#include "media_files/extensions.h"
#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/read_interrupt.h"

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
  // Owned before the error is looked at, so a half-filled dictionary is freed when this throws.
  DictionaryPtr options(raw);
  if (error < 0)
    throw std::bad_alloc();
  return options;
}

int open_output_file(AVFormatContext &format, const QByteArray &url) {
  if (format.oformat->flags & AVFMT_NOFILE)
    return 0;
  format.interrupt_callback = media_interrupt();
  DictionaryPtr options = media_open_options(false);
  // avio_open2 frees the dictionary it is given and leaves one with the entries it did not use, so
  // the handle lets go first and then adopts what came back.
  AVDictionary *given = options.release();
  const int error =
      avio_open2(&format.pb, url.constData(), AVIO_FLAG_WRITE, &format.interrupt_callback, &given);
  options.reset(given);
  return error;
}

} // namespace avbatch::clip::detail
