#include "media_files/extensions.h"

namespace avbatch {

const QSet<QString> VIDEO_EXTS = {".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4", ".webm", ".wmv"};
const QSet<QString> AUDIO_EXTS = {".aac", ".flac", ".m4a", ".mp3", ".ogg", ".opus", ".wav", ".wma"};

bool is_video(const MediaPath &p) {
  return VIDEO_EXTS.contains(p.extension().toLower());
}

bool is_audio(const MediaPath &p) {
  return AUDIO_EXTS.contains(p.extension().toLower());
}

} // namespace avbatch
