#pragma once

// The audio bed: the audio files chosen for one video, joined, looped or cut
// so that together they fit the video's length, as clip::lay_out_bed lays
// them out.

#include "media_files/media_path.h"
#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/bed_layout.h"

#include <QList>

#include <vector>

namespace avbatch {

using clip::SINGLE_FILE_OVERHANG;

// The files of `audio_paths`, opened, with their true lengths (what their
// data holds, whatever a header guessed or claimed).
struct BedFiles {
  std::vector<clip::ClipPtr> clips;
  std::vector<double> lengths;
};
BedFiles open_bed_files(const QList<MediaPath> &audio_paths);

// The files of `audio_paths` laid out for `duration` seconds by `rules`
// (clip::lay_out_bed) and rendered. Throws std::runtime_error with
// "未选择音频文件。" for an empty list (nothing is opened), clip::ClipError
// when a file cannot be opened, and a failure naming the files when several
// files last no time at all together (they could never fill `duration`). A
// single file of no length fails in the loop.
clip::ClipPtr fitted_bed(const QList<MediaPath> &audio_paths, double duration,
                         const clip::BedRules &rules);

// The bed without a start point or fades:
// - one file shorter than `duration`: looped to `duration` + 0.1 s;
// - one file at least as long: its first `duration` seconds;
// - several files whose lengths sum to at least `duration`: joined, and cut
//   to `duration` when longer;
// - several files that sum to less: the whole sequence repeated until it
//   reaches `duration`, the last repetition cut off there.
// The returned clip holds the clips of the files; dropping it releases them.
clip::ClipPtr audio_bed(const QList<MediaPath> &audio_paths, double duration);

} // namespace avbatch
