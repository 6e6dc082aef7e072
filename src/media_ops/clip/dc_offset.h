#pragma once

#include "media_ops/clip/audio_clip.h"

namespace avbatch::clip {

// The clip without its DC offset: a gentle high-pass at a few hertz, far
// below anything heard, on every channel. It starts as if the sound had
// always sat at the average of its first tenth of a second, so a constant
// offset is gone from the first sample on and no step is added at the start.
// Throws ClipError for a null clip.
ClipPtr remove_dc_offset(ClipPtr clip);

} // namespace avbatch::clip
