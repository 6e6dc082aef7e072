#pragma once

#include "media_ops/clip/audio_clip.h"

#include <vector>

namespace avbatch::clip {

// Edits wrap other clips and count in samples at the rate the stream is
// opened with; nothing is decoded until then. Each throws ClipError for
// arguments it cannot honour.

// The clips one after another, each played to its real end. Throws for an
// empty list or a null clip.
ClipPtr join(std::vector<ClipPtr> clips);

// The clip played from its start again and again for exactly `seconds`, the
// last repetition cut off there. Each repetition runs to the real end of
// what the clip decodes, not to its stated duration. Throws for a clip whose
// duration is zero or less, and, while reading, for one that turns out to
// hold no samples at all.
ClipPtr loop(ClipPtr clip, double seconds);

// The clip's part from 0 to `end` seconds (all of it when it is shorter).
// Never padded: a source that ends early ends the cut there.
ClipPtr cut(ClipPtr clip, double end);

// The clip from `start` seconds on: its first `start` seconds are read and
// dropped (decoding is exact to the sample, where seeking would not be). It
// rises from silence to full level over its first 5 ms, so that a start in
// the middle of a waveform does not click. It lasts the clip's duration less
// `start`, and nothing when `start` is past its end. start <= 0 gives the
// clip unchanged, its very start untouched.
ClipPtr start_at(ClipPtr clip, double start);

} // namespace avbatch::clip
