#pragma once

// A short text that an encoded file carries among its tags (see
// EncodeOptions::source_mark), by which the program later knows which input
// the file was made from. MP3 keeps it in an ID3 user text frame (TXXX),
// WAV in the source field of its INFO chunk.

#include <QString>

#include <optional>

struct AVOutputFormat;

namespace avbatch::clip {

// The mark the file at `path` carries, or nothing when it carries none or
// cannot be opened as media. Reads the file's header only.
std::optional<QString> read_source_mark(const QString &path);

namespace detail {
// The tag that holds the mark in a file of `format`: "ISRC" (the source
// field of RIFF INFO, the only tags a WAV file keeps) for WAV, elsewhere
// "AVBATCH_SOURCE", which the ID3 writer stores as a TXXX frame of that name.
const char *source_mark_key(const AVOutputFormat &format);
} // namespace detail

} // namespace avbatch::clip
