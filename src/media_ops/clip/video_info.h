#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct AVFormatContext;

namespace avbatch::clip {

// What the jobs need to know of a file before they build the ffmpeg tool's
// command or write its sound: the first video stream (the one `-map 0:v:0`
// takes), the file's tags and its first sound's language.
struct VideoInfo {
  bool has_video = false;
  // Pixels, as the stream states them; 0 when there is no picture.
  int width = 0;
  int height = 0;
  // The codec's short name as ffmpeg writes it ("h264", "hevc", "vp8");
  // empty when there is no picture.
  QString codec_name;
  // The average frame rate and the base rate are both known and differ:
  // the picture changes its rate, as phones record.
  bool variable_frame_rate = false;
  // An MP4 file can hold the picture as it is (the mp4 muxer knows its
  // codec), so it can be copied without encoding it again.
  bool mp4_can_hold = false;
  // The file's own (global) tags, key and value as the demuxer reads them
  // ("title", "creation_time", "com.apple.quicktime.make", ...).
  QList<std::pair<QString, QString>> tags;
  // The language of its first audio stream (ISO 639-2, "chi", "eng"); empty
  // when it has none or it is undetermined ("und").
  QString audio_language;
  // The codec of each subtitle stream, in the file's order ("subrip",
  // "ass", "hdmv_pgs_subtitle").
  QStringList subtitle_codecs;
  // The codec of each audio stream, in the file's order ("aac", "truehd"),
  // and its number of channels (0 when the file does not state it).
  QStringList audio_codecs;
  QList<int> audio_channels;
  // Each audio stream's title; empty for one without.
  QStringList audio_titles;

  // The value of tag `key`, letter case aside; empty when there is none.
  QString tag(const QString &key) const;
};

// Reads the header of the media file at path (and what the libraries need
// to learn its streams' parameters). A file without a picture gives
// has_video false. Throws ClipError for a file that cannot be opened.
VideoInfo probe_video(const QString &path);

namespace detail {
// The same, from a file's context once its streams have been probed.
VideoInfo video_info_of(const AVFormatContext &format);
} // namespace detail

} // namespace avbatch::clip
