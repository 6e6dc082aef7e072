#pragma once

#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/video_info.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace avbatch::clip {

// A video file as the jobs see it: its length and its audio track. Holds no
// open file itself; the audio clip opens the file again whenever it is read.
class VideoClip {
public:
  VideoClip(QString path, std::optional<double> duration, ClipPtr audio, VideoInfo picture = {})
      : path_(std::move(path)), duration_(duration), audio_(std::move(audio)),
        picture_(std::move(picture)) {}

  const QString &path() const { return path_; }
  // Seconds the picture lasts: the video stream's own length when it states
  // one, else the file's, as long as the picture's data reaches that far;
  // otherwise measured from the picture's packets (a recording cut off
  // before the length its header tells lasts as long as what it holds). For
  // a file without a picture, the length of its sound. Absent when none of
  // these can be known.
  std::optional<double> duration() const { return duration_; }
  // The audio track a player would choose (the one flagged default, as
  // av_find_best_stream picks it), or null when the file has none. Its
  // duration() is measured only when asked for.
  const ClipPtr &audio() const { return audio_; }
  // What probe_video would tell of the file, read from the same probe.
  const VideoInfo &picture() const { return picture_; }

private:
  QString path_;
  std::optional<double> duration_;
  ClipPtr audio_;
  VideoInfo picture_;
};

// Opens a media file that should hold a picture or sound. Throws ClipError
// when the file is missing, cannot be read, or holds neither an audio nor a
// video stream. An audio track that cannot be decoded is only found out when
// it is read, so the video's length stays usable.
// With `track`, the clip's audio is that audio stream of the file (counted
// among its audio streams from 0), absent when the file has fewer.
VideoClip open_video(const QString &path, std::optional<int> track = std::nullopt);

// Opens the audio track a player would choose as a clip whose duration() is
// the track's true length: the header's when it states it exactly and the
// data reaches it, else counted from the packets (demuxing only). Throws
// ClipError when the file cannot be read or has no audio track.
ClipPtr open_audio(const QString &path);

// One audio stream of a file as a sound, as the jobs that keep every
// track see it.
struct SoundTrack {
  ClipPtr clip;
  // The stream's bitrate in bits per second as the file states it; 0 when
  // it states none.
  long long bitrate = 0;
};

// Every audio stream of the file at `path`, in the file's order, each a clip
// as open_audio gives the chosen one (its length measured when asked for).
// Empty for a file without sound. Throws ClipError when the file cannot be
// read.
std::vector<SoundTrack> sound_tracks(const QString &path);

// The lengths in seconds of a file's picture (the stream open_video takes)
// and of its sound (the track a player would choose), as far as the data
// reaches: what the header states where the packets get there, else what
// the packets cover, so a file cut off before its stated end gives the
// length it really has. Absent for a stream the file does not hold.
struct StreamLengths {
  std::optional<double> picture;
  std::optional<double> sound;
};

// Reads the header and a little of the file's end (all of it, without
// decoding, when the header states no length or more than the data holds).
// Throws ClipError when the file cannot be opened as media.
// With `track`, the sound measured is that audio stream (see open_video).
StreamLengths measure_streams(const QString &path, std::optional<int> track = std::nullopt);

// One audio stream of a file, as an extraction names and writes it.
struct AudioTrack {
  int number = 0;      // among the file's audio streams, from 0
  QString codec;       // FFmpeg's name of its codec ("aac", "pcm_s16le")
  QString language;    // its language tag as the file gives it; empty: none
  bool chosen = false; // the one a player would choose (VideoClip::audio)
};

// The audio streams of a media file, in the file's order, from a probe of
// its sound alone (no picture decoded). Throws ClipError when the file cannot
// be opened as media.
QList<AudioTrack> audio_tracks(const QString &path);

} // namespace avbatch::clip
