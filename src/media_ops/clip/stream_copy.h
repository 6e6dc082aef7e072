#pragma once

// Where a sound copied as it is, not decoded, can go: the container that
// fits its codec.

#include "media_ops/clip/media_file.h"
#include "media_ops/clip/video_info.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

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

// Whether an MP4 file, as the muxer writes it by default, holds a stream of
// `codec` as it is: it takes the codec and not only as an experiment (FLAC
// and TrueHD it writes only when told to accept experiments, which players
// do not read).
bool mp4_holds(const QString &codec);

// Whether `codec` (FFmpeg's name) loses nothing: PCM, FLAC, TrueHD, ALAC...
bool is_lossless(const QString &codec);

// One audio stream of a media file, to be copied as it is. The file is
// opened and probed once, when this is made; all the copy learns of its
// source comes from that one look.
class SoundCopy {
public:
  // The audio track of the file at `path` that a player would choose, or
  // with `track` that audio stream (counted among the file's audio streams
  // from 0). Throws ClipError when the file cannot be opened as media.
  SoundCopy(const QString &path, std::optional<int> track);
  ~SoundCopy();
  SoundCopy(const SoundCopy &) = delete;
  SoundCopy &operator=(const SoundCopy &) = delete;

  // What probe_video tells of the file, its picture as far as the header
  // states it: the probe reads the sound only (the tags are all there).
  const VideoInfo &source() const { return source_; }
  // The stream to copy; absent when the file has no such audio stream.
  const std::optional<AudioTrack> &track() const { return track_; }

  // Writes the stream's packets unchanged into a new file at `out_path`, in
  // the container its extension names, with `tags` as the file's tags
  // (none of the source's come along; the stream's own, its language, do).
  // The sound keeps its place against the start of the source: an edit
  // list's or a codec's delay stays a delay the reader drops, and a sound
  // that starts after the picture still starts that much later; an MP3
  // whose source drops nothing at its start gets no Xing header, which
  // would tell a delay the source never had. Returns the seconds the copied
  // packets cover, from the stream's start: the whole of the source's
  // sound, as a read that ends before the end of the data throws. Throws
  // ClipError naming `shown_path` (the file the user will see) for a write
  // that fails. Once only.
  double write(const QString &out_path, const QString &shown_path,
               const QList<std::pair<QString, QString>> &tags);

private:
  struct Input;
  std::unique_ptr<Input> input_;
  QString path_;
  VideoInfo source_;
  std::optional<AudioTrack> track_;
  int stream_index_ = -1;
};

} // namespace avbatch::clip
