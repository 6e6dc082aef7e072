#pragma once

// How the music of one replacement is laid out against its video, worked out
// once from the lengths alone: which part of which file plays when, where the
// bed ends, and how it fades. The job renders the layout into sound and the
// pairing preview describes the same layout in words, so the two can never
// tell different stories.

#include "media_ops/clip/audio_clip.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace avbatch::clip {

// A lone file that is too short is looped to this much after the target, so
// the video never runs out of sound before its last frame.
inline constexpr double SINGLE_FILE_OVERHANG = 0.1;

// One stretch of one file, played once.
struct BedPiece {
  std::size_t file = 0; // index into the bed's files
  double from = 0;      // seconds into the file
  // Where it stops, in seconds into the file; absent: at the file's end.
  std::optional<double> to = std::nullopt;
  bool operator==(const BedPiece &) const = default;
};

// What the user asked of the music besides fitting it.
struct BedRules {
  // Each file's first play starts this far in (an intro skipped); whatever
  // follows starts the files again from their beginnings.
  double start_sec = 0;
  double fade_in_sec = 0;
  // Fades the music out over its last this many seconds when above zero and
  // shorter than the video.
  double fade_out_sec = 0;
};

// Why a bed cannot be made from its files; found when it is laid out, raised
// when it is rendered.
enum class BedProblem {
  None,
  NoFiles,        // no audio file at all
  SilentFile,     // the one file lasts no time, so it cannot be looped
  SilentSequence, // several files last no time together
};

struct BedLayout {
  // Played first, once each, in this order.
  std::vector<BedPiece> once;
  // Then every file from its start to its end, in list order, again and
  // again, the last pass cut where the bed ends.
  bool then_repeat = false;
  // The bed's length in seconds.
  double end = 0;
  // The rules that apply, the fades already checked against the video: zero
  // for a fade that is not made.
  double start_sec = 0;
  double fade_in_sec = 0;
  double fade_out_sec = 0;
  BedProblem problem = BedProblem::None;

  // How long the `once` pieces last by the files' lengths.
  double once_seconds(const std::vector<double> &lengths) const;
  // How many whole or partial passes the repeat makes by these lengths
  // (0 without a repeat).
  long long passes(const std::vector<double> &lengths) const;
};

// The layout for files of `lengths` seconds (their true lengths, in list
// order) under a video of `duration` seconds:
// - one file shorter than the video is looped to `duration` +
//   SINGLE_FILE_OVERHANG; one at least as long gives its first `duration`
//   seconds;
// - several files whose lengths sum to at least `duration` play one after
//   another, the last cut where the video ends; several that sum to less are
//   repeated as a whole until they reach it;
// - with a start point each file's first play begins that far in (a file
//   shorter than that plays nothing then), and the time left is filled by
//   the rules above from the files' beginnings.
BedLayout lay_out_bed(const std::vector<double> &lengths, double duration, const BedRules &rules);

// The sound of `layout` made of `files` (the clips whose lengths it was laid
// out from), faded in and out as it says. Throws ClipError for a layout with
// a problem.
ClipPtr render_bed(const BedLayout &layout, const std::vector<ClipPtr> &files);

} // namespace avbatch::clip
