#pragma once

#include "media_ops/clip/audio_clip.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace avbatch::clip {

struct EncodeOptions {
  // Encoder name such as "pcm_s16le" or "aac"; empty: the container's
  // default audio encoder (libmp3lame for ".mp3").
  QString codec;
  // Bitrate text as the ffmpeg tool reads it: "192k", "1.5M", "128000".
  // Empty: the encoder's default.
  QString bitrate;
  // Hz; absent: the clip's own rate.
  std::optional<int> sample_rate;
  // A lossy encoder that can hold them (AAC) keeps every channel too, up to
  // eight, instead of mixing more than two down to stereo.
  bool keep_channels = false;
  // The file's channel count (1: everything mixed to mono); absent: as the
  // clip and the encoder make it (see encode).
  std::optional<int> channels;
  // Stored among the file's global tags, key and value, in this order (an
  // MP3 keeps a key it has no frame for as an ID3 TXXX frame of that name).
  QList<std::pair<QString, QString>> tags;
  // The file that messages name when not empty: the output that a file
  // written under a temporary name is going to become, so that a failure
  // never names a file the user never sees.
  QString shown_path;
};

// Encodes the whole clip to out_path. The container follows the path's
// extension (".mp3", ".wav", ".m4a", ...). A mono clip stays mono. A lossless
// encoder (the PCM of a WAV file) keeps up to eight channels as they are, in
// the clip's own layout (channel_mask); with more, and with a lossy encoder,
// more than two channels are mixed down to stereo, normalised so that the
// mix never clips. The file is written under a
// temporary name in the same folder and takes its real name only when it is
// complete, replacing any file there; on failure the temporary file is
// removed and nothing at out_path changes. Throws ClipError.
void encode(const ClipPtr &clip, const QString &out_path, const EncodeOptions &options = {});

// Encodes the whole clip straight to `path`, a temporary name that the
// caller chose and will move into place or remove. On failure the partly
// written file is removed. Throws ClipError.
void encode_in_place(const ClipPtr &clip, const QString &path, const EncodeOptions &options = {});

} // namespace avbatch::clip
