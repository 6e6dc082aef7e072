#pragma once

// The last look at an output before a job calls it done: a tool or an
// encoder can end without an error and leave a file shorter than its
// source (a source cut off after its header, a tool that stopped early), or
// one that holds no stream at all. Such a file is never reported as done.

#include "media_files/media_path.h"

#include <QString>

#include <optional>

namespace avbatch {

// How far an output's length may be from its source's: the containers
// round, and the encoders pad their last frame.
inline constexpr double LENGTH_TOLERANCE = 0.5;

// What an output holds that is measured against its source.
enum class WrittenStreams {
  Sound,           // an extraction: as long as the source's sound
  Picture,         // a silent copy: as long as the source's picture
  PictureAndSound, // a replacement: picture and sound as long as the source's picture
};

// Why the file at `output`, just written from `source`, is no whole result,
// as a Chinese reason that names neither file ("输出文件的音频长 0.3 秒，与源文件的
// 4.0 秒不符"), or nothing when each stream of `streams` is there and as long
// as the source's within LENGTH_TOLERANCE. Lengths as the data holds them
// (clip::measure_streams); a source whose length cannot be measured is not
// measured against. Reads the headers and the files' ends.
// With `source_track`, the source's sound is that audio stream (counted
// among its audio streams from 0), not the one a player would choose.
std::optional<QString> written_length_fault(const MediaPath &output, const MediaPath &source,
                                            WrittenStreams streams,
                                            std::optional<int> source_track = std::nullopt);

// The same for an output whose source is already measured: `wanted`
// seconds (a copy that knows what it read).
std::optional<QString> written_length_fault(const MediaPath &output, double wanted,
                                            WrittenStreams streams);

} // namespace avbatch
