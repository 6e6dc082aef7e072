#pragma once

// A true-peak limiter of our own. libavfilter's alimiter treats each
// channel's buffer wrongly beyond two channels (clicks on silent channels,
// clipped peaks, true peaks over its limit on 5.1 and 7.1), and it limits
// samples, not the peaks between them; this one works the same on any
// channel count.

#include "media_ops/clip/audio_clip.h"

namespace avbatch::clip {

// The clip with its true (inter-sample) peaks held at or below
// `ceiling_dbtp`. The peaks are found at four times the rate (interpolated
// as a player reconstructs the sound) on every channel, and one gain, set by
// the highest of them, is applied to all channels alike, so that the
// balance between speakers stays and a silent channel stays silent. The
// gain falls smoothly over the 5 ms before a peak (the sound is looked at
// that far ahead and given out in time all the same: no delay, no sample
// added or lost) and comes back over about 100 ms; where no peak passes the
// ceiling the sound is left exactly as it is. Throws ClipError for a ceiling
// that is not a finite number or a null clip.
ClipPtr limit_true_peak(ClipPtr clip, double ceiling_dbtp);

} // namespace avbatch::clip
