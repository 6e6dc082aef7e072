#include "media_ops/clip/source_mark.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/file_stream.h"
#include "media_ops/clip/libav_ptr.h"

#include <cstring>

namespace avbatch::clip {

namespace {

constexpr const char *WAV_KEY = "ISRC";
constexpr const char *OTHER_KEY = "AVBATCH_SOURCE";

} // namespace

const char *detail::source_mark_key(const AVOutputFormat &format) {
  return std::strcmp(format.name, "wav") == 0 ? WAV_KEY : OTHER_KEY;
}

std::optional<QString> read_source_mark(const QString &path) {
  try {
    // The demuxers read the ID3 tag and the INFO chunk with the header; no
    // packet is read.
    detail::InputContextPtr format = detail::open_input(path);
    for (const char *key : {OTHER_KEY, WAV_KEY})
      if (const AVDictionaryEntry *e = av_dict_get(format->metadata, key, nullptr, 0))
        return QString::fromUtf8(e->value);
  } catch (const ClipError &) {
    // Not media the libraries can open: it carries no mark.
  }
  return std::nullopt;
}

} // namespace avbatch::clip
