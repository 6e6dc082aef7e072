#pragma once

// Loudness as EBU R128 (ITU-R BS.1770) defines it, measured by libavfilter's
// ebur128 filter, and the two-pass normalisation built on it.

#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/encode.h"

#include <functional>

namespace avbatch::clip {

struct Loudness {
  // Integrated loudness in LUFS, gated as R128 says; -70 (the absolute gate)
  // for silence and for sound too short to be measured.
  double integrated_lufs = -70;
  // The highest true (inter-sample) peak of any channel in dBTP; minus
  // infinity for digital silence.
  double true_peak_dbtp = 0;
  // For a file written to a loudness (encode_at_loudness, and the ceiling
  // of encode_under_ceiling): false when it missed the target by more than
  // target_tolerance_lu or its true peak is over true_peak_ceiling_dbtp.
  // A measurement alone leaves it true.
  bool target_met = true;
};

// Reads the whole clip at that rate and channel count (the loudness of a
// sound depends on how many channels carry it) and measures it. Throws
// ClipError when the clip cannot be read.
Loudness measure_loudness(const ClipPtr &clip, int sample_rate, int channels);

// The ceiling of the true peaks in every file the program writes to a
// loudness or mixes, and how near a file's loudness must come to its target
// to count as reaching it.
inline constexpr double true_peak_ceiling_dbtp = -1.0;
inline constexpr double target_tolerance_lu = 0.5;

// The clip brought to `target_lufs`: every open() first reads the source at
// the asked rate and channel count to measure its integrated loudness, then
// plays it with one linear gain (target minus measured) through a true-peak
// limiter (limit_true_peak) that holds it a little under `ceiling_dbtp`; a
// sound whose peaks stay under the ceiling after the gain gets the gain
// alone. Where the limiter has peaks to hold down, which costs loudness,
// the limited sound is measured in between and the gain corrected by the
// difference (a few times at most, until it is within 0.1 LU). Silence
// stays silence. Throws ClipError for a target or ceiling that is not a
// finite number.
ClipPtr normalize_loudness(ClipPtr clip, double target_lufs,
                           double ceiling_dbtp = true_peak_ceiling_dbtp);

// Encodes (encode_in_place) the sound that `sound_under` gives for a
// ceiling, a sound whose true peaks it holds at or below that ceiling, and
// measures the file written, at its own rate and channel count. A lossy
// encoder adds to the peaks, most on sharp, limited transients: while the
// file's true peak is over true_peak_ceiling_dbtp, the sound is encoded
// again with the ceiling lowered by the excess (a few times at most).
// Returns the written file's loudness, target_met false when its true peak
// stayed over. Throws ClipError as encode_in_place does.
Loudness encode_under_ceiling(const std::function<ClipPtr(double ceiling_dbtp)> &sound_under,
                              const QString &path, const EncodeOptions &options = {});

// Encodes `clip` brought to `target_lufs` (normalize_loudness, after its DC
// offset is removed: remove_dc_offset) as encode_under_ceiling does. The
// result's target_met says whether the file came within
// target_tolerance_lu of the target with its true peak at or below the
// ceiling: a target louder than the material allows under the ceiling, or a
// sound that is silence (or nothing but a DC offset), misses it.
Loudness encode_at_loudness(const ClipPtr &clip, double target_lufs, const QString &path,
                            const EncodeOptions &options = {});

} // namespace avbatch::clip
