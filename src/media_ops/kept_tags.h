#pragma once

// What an output keeps of its source besides the picture and the sound:
// the recording's date and tags, its chapters, the language of its sound,
// and on request the source's modification time.

#include "media_files/media_path.h"
#include "media_ops/clip/video_info.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace avbatch {

// How the ffmpeg tool is to carry a video's tags into the MP4 it writes.
struct KeptTags {
  // The source holds Apple's "com.apple.quicktime.*" keys (a phone's
  // creation date, location, make and model): they are written as such
  // keys again, which the MP4 muxer does only when told to.
  bool apple_keys = false;
  // The language given to the output's sound; empty: none is set.
  QString audio_language;
};

// What `source` asks to be kept (its audio language only when it is a
// three-letter code).
KeptTags kept_tags_of(const clip::VideoInfo &source);

// The ffmpeg tool's output options that keep the first input's tags
// (creation_time among them, which the tool drops unless told), its
// chapters, and with `sound` the language of the output's audio stream;
// they also put the index at the front ("-movflags +faststart").
QStringList kept_tag_args(const KeptTags &kept, bool sound);

// The tags an audio file extracted from `source` carries: its title,
// artist, album, date (the day of its creation_time when it has no date
// tag), comment and genre, and with `keep_location` where it was recorded;
// in that order, keys in lower case, the empty ones left out.
QList<std::pair<QString, QString>> extracted_tags(const clip::VideoInfo &source,
                                                  bool keep_location);

// Gives `file` the modification time of `source`. False when either cannot
// be read or the time cannot be set.
bool take_file_date(const MediaPath &file, const MediaPath &source);

// With `keep_dates`, take_file_date; what a finished job's log line then
// adds: nothing, or a warning that the date could not be set.
QString dated_like_source(const MediaPath &file, const MediaPath &source, bool keep_dates);

} // namespace avbatch
