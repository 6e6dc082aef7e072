#pragma once

// Which files count as videos and which as audio files: by the extension of
// the name alone, without regard to letter case.

#include "media_files/media_path.h"

#include <QSet>
#include <QString>

namespace avbatch {

// Lower-case extensions with their leading dot; the two sets share no member.
extern const QSet<QString> VIDEO_EXTS;
extern const QSet<QString> AUDIO_EXTS;

bool is_video(const MediaPath &p);
bool is_audio(const MediaPath &p);

} // namespace avbatch
