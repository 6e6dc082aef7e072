#pragma once

// Edits that change levels: gain, mixing, ducking and fading in and out. Each is a
// libavfilter graph run on the decoded samples (see filter_graph.h); like
// the other edits they decode nothing until their clip is read.

#include "media_ops/clip/audio_clip.h"

#include <vector>

namespace avbatch::clip {

// The clip `db` decibels louder (quieter when negative). 0 gives the clip
// unchanged. Throws ClipError for a value that is not a finite number.
ClipPtr gain(ClipPtr clip, double db);

// The clips heard together, each at its own level (summed, not averaged),
// as long as the longest of them. The sum's true peaks are held at or below
// `ceiling_dbtp` by limit_true_peak: pulled down where they would pass it,
// never clipped or wrapped round. Throws ClipError for an empty list or a
// null clip.
inline constexpr double mix_ceiling_db = -1.0;
ClipPtr mix(std::vector<ClipPtr> clips, double ceiling_dbtp = mix_ceiling_db);

// `music` lowered by `depth_db` decibels while `voice` is heard, and as it is
// while `voice` is silent: the music dips within about 0.1 s of the voice
// starting and comes back over about 0.5 s after it stops, so it neither
// cuts the first word nor pumps between words. The voice counts as heard
// from about duck_presence_db (its short-term level in dBFS); from there up
// the depth is the same however loud the voice is. `voice` is only listened
// to, not part of the result, which lasts as long as `music`. depth_db <= 0
// gives `music` unchanged; depths beyond 40 dB are taken as 40.
ClipPtr duck(ClipPtr music, ClipPtr voice, double depth_db);
inline constexpr double duck_presence_db = -30.0;

// The clip with its last `seconds` (counted back from its duration) fading
// linearly to silence; anything it holds beyond its duration is silent.
// seconds <= 0 gives the clip unchanged.
ClipPtr fade_out(ClipPtr clip, double seconds);

// The clip rising linearly from silence over its first `seconds`.
// seconds <= 0 gives the clip unchanged.
ClipPtr fade_in(ClipPtr clip, double seconds);

} // namespace avbatch::clip
