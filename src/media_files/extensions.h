#pragma once

// Which files count as videos and which as audio files: by the extension of
// the name alone, without regard to letter case. Also which of FFmpeg's
// readers may open them, so that a file under such a name is only ever read
// as the media its name promises.

#include "media_files/media_path.h"

#include <QSet>
#include <QString>

namespace avbatch {

// Lower-case extensions with their leading dot; the two sets share no member.
extern const QSet<QString> VIDEO_EXTS;
extern const QSet<QString> AUDIO_EXTS;

bool is_video(const MediaPath &p);
bool is_audio(const MediaPath &p);

// The names of the libavformat demuxers that read the files of VIDEO_EXTS
// and AUDIO_EXTS, comma-separated, as libavformat's "format_whitelist" and
// the ffmpeg program's -format_whitelist take them. None of these opens
// another file because the file says so: a playlist, a concatenation script
// or an image sequence posing under a media extension is refused whole.
// Every open of a media file, in process and by the tool, passes this list.
QString media_demuxers();

// The demuxers a file at `path` is read with: media_demuxers, but for the
// forms only an extraction writes (.ac3, .eac3, .mka), which are never
// inputs, the one reader of that form.
QString demuxers_for(const QString &path);

// The only protocol media files are read through ("protocol_whitelist").
QString media_protocols();

} // namespace avbatch
