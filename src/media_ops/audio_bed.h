#pragma once

// The audio bed: the audio files chosen for one video, joined, looped or cut
// so that together they fit the video's length.

#include "media_files/media_path.h"
#include "media_ops/clip/audio_clip.h"

#include <QList>

namespace avbatch {

// A lone file that is too short is looped to this much after the target, so
// the video never runs out of sound before its last frame.
inline constexpr double SINGLE_FILE_OVERHANG = 0.1;

// The files of `audio_paths`, played in list order, fitted to `duration`
// seconds by their true lengths (what their data holds, whatever a header
// guessed or claimed), so a file shorter than its header states is looped
// like any short file and a cut is never padded with silence:
// - one file shorter than `duration`: looped to `duration` + 0.1 s;
// - one file at least as long: its first `duration` seconds;
// - several files whose lengths sum to at least `duration`: joined, and cut
//   to `duration` when longer;
// - several files that sum to less: the whole sequence repeated until it
//   reaches `duration`, the last repetition cut off there.
// The returned clip holds the clips of the files; dropping it releases them.
// Throws std::runtime_error with "未选择音频文件。" for an empty list (nothing
// is opened), clip::ClipError when a file cannot be opened, and a failure
// naming the files when several files last no time at all together (they
// could never fill `duration`). A single file of no length fails in the
// loop.
clip::ClipPtr audio_bed(const QList<MediaPath> &audio_paths, double duration);

} // namespace avbatch
