#pragma once

// A look at a video file that the ffmpeg tool has just written: a tool can
// end with status 0 and leave a file that holds no picture at all (from a
// video cut off after its header), which must never be reported as done.

#include <QString>

#include <optional>

namespace avbatch::clip {

// Why the file at `path` is no usable video, as a Chinese reason for a
// failure text ("输出文件没有画面"), or nothing when it holds a video stream
// with at least one frame and a length above zero and, with `with_sound`,
// an audio stream with at least one frame too. Reads the header and, where
// the header does not count the frames, packets up to the first of each
// stream (no decoding). The reason never names the file.
std::optional<QString> written_video_fault(const QString &path, bool with_sound);

} // namespace avbatch::clip
