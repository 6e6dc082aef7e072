#pragma once

// Where a sound copied as it is, not decoded, can go: the container that
// fits its codec.

#include <QString>

namespace avbatch::clip {

// The extension with its dot of the file that holds a sound of `codec`
// (FFmpeg's codec name) as it is: AAC and ALAC ".m4a", MP3 ".mp3", Opus
// ".opus", Vorbis ".ogg", FLAC ".flac", AC-3 ".ac3", E-AC-3 ".eac3", the PCM
// that WAV holds (little-endian integers, floats, A-law, mu-law) ".wav";
// ".mka" for anything else.
QString copied_audio_extension(const QString &codec);

// Whether the container of `extension` (with its dot) can hold a stream of
// `codec` as it is, as far as the container says (one that keeps no list
// of its codecs is taken at its word).
bool container_takes(const QString &extension, const QString &codec);

} // namespace avbatch::clip
