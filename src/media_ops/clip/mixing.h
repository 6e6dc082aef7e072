#pragma once

// Edits that change levels: gain, mixing, ducking, folding down and fading in
// and out. Most are a libavfilter graph run on the decoded samples (see
// filter_graph.h); ducking and folding down are computed here. Like the
// other edits they decode nothing until their clip is read.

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
// while `voice` is silent. The music dips over about duck_attack_sec once
// the voice starts, stays down through pauses shorter than about
// duck_hold_sec (a comma, a breath), and comes back over duck_release_sec
// after that, so it neither cuts the first word, nor swells between words,
// nor pumps at syllable rate. While it is down it is down by exactly the
// depth, however loud the voice.
//
// Whether the voice is heard is judged against its own level: the energy
// mean of its loud parts (those within 10 dB of its overall mean, as a
// loudness meter gates), less duck_presence_below_db, but never below
// duck_presence_floor_db. A quiet recording thus ducks as a normal one
// does, and a hum or hiss far under the voice does not hold the music down.
// `voice` is only listened to, not part of the result, which lasts as long
// as `music`; it is read through once each time the result is opened,
// before the first sample is given. depth_db <= 0 gives `music` unchanged;
// depths beyond 40 dB are taken as 40.
ClipPtr duck(ClipPtr music, ClipPtr voice, double depth_db);
inline constexpr double duck_attack_sec = 0.1;
inline constexpr double duck_hold_sec = 0.25;
inline constexpr double duck_release_sec = 0.35;
inline constexpr double duck_presence_below_db = 18.0;
inline constexpr double duck_presence_floor_db = -60.0;

// The clip as a stereo (or mono) mix should hear it: opened at fewer
// channels than its own, a surround track is folded down by the ITU-R
// BS.775 coefficients (centre and surrounds at -3 dB into their sides, the
// LFE left out) and not scaled down as a whole, so speech in the centre
// comes out 3 dB below the same speech on both channels of a stereo
// recording. Peaks the sum may have over full scale are for the mix's
// limiter to hold. Opened at its own channel count or more, it is the clip
// as it is.
ClipPtr fold_down(ClipPtr clip);

// The clip with its last `seconds` (counted back from its duration) fading
// linearly to silence; anything it holds beyond its duration is silent.
// seconds <= 0 gives the clip unchanged.
ClipPtr fade_out(ClipPtr clip, double seconds);

// The clip rising linearly from silence over its first `seconds`.
// seconds <= 0 gives the clip unchanged.
ClipPtr fade_in(ClipPtr clip, double seconds);

} // namespace avbatch::clip
