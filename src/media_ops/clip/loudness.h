#pragma once

// Loudness as EBU R128 (ITU-R BS.1770) defines it, measured by libavfilter's
// ebur128 filter, and the two-pass normalisation built on it.

#include "media_ops/clip/audio_clip.h"

namespace avbatch::clip {

struct Loudness {
  // Integrated loudness in LUFS, gated as R128 says; -70 (the absolute gate)
  // for silence and for sound too short to be measured.
  double integrated_lufs = -70;
  // The highest true (inter-sample) peak of any channel in dBTP; minus
  // infinity for digital silence.
  double true_peak_dbtp = 0;
};

// Reads the whole clip at that rate and channel count (the loudness of a
// sound depends on how many channels carry it) and measures it. Throws
// ClipError when the clip cannot be read.
Loudness measure_loudness(const ClipPtr &clip, int sample_rate, int channels);

// The ceiling of normalize_loudness's limiter.
inline constexpr double true_peak_ceiling_dbtp = -1.0;

// The clip brought to `target_lufs`: every open() first reads the source at
// the asked rate and channel count to measure its integrated loudness, then
// plays it with one linear gain (target minus measured) through a true-peak
// limiter (four times oversampled) that keeps it at or below
// true_peak_ceiling_dbtp; a sound whose peaks stay under the ceiling after
// the gain gets the gain alone. Where the limiter has peaks to hold down,
// which costs loudness, the limited sound is measured in between and the
// gain corrected by the difference (at most twice, until it is within
// 0.1 LU). Silence stays silence. Throws ClipError for a target that is not
// a finite number.
ClipPtr normalize_loudness(ClipPtr clip, double target_lufs);

} // namespace avbatch::clip
