#pragma once

// Every extracted audio file carries a mark of the video it was made from.
// Extracting that same video again recognises its own earlier result by the
// mark and replaces it; any other file under the name (the user's own
// song.mp3 beside song.mp4, another video's result, a file another program
// wrote meanwhile) is left alone and the new file takes a numbered name.

#include "media_files/media_path.h"

#include <QString>

namespace avbatch {

// The mark of the video at `video`: "avbatch-source:1:" and 32 hexadecimal
// digits of a SHA-256 hash over the video's canonical path (links resolved)
// and its size in bytes. The hash names the video without writing its path,
// and with it the user's folder names, into a file that may be passed on.
// The size tells a different recording that later takes the same name
// apart from the one the file came from, without reading the video; a
// changed video's earlier result is then kept, never lost.
QString source_mark(const MediaPath &video);

// Whether a regular file (not a link) stands at `file` and carries the mark
// of `video`. Anything that cannot be read as media carries none.
bool carries_mark_of(const MediaPath &file, const MediaPath &video);

} // namespace avbatch
