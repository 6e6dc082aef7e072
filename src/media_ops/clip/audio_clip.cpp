/*
 * Gathers a stream's short reads into one buffer, so a count below max_frames means the stream has
 * ended.
 */
#include "media_ops/clip/audio_clip.h"

namespace avbatch::clip {

std::size_t read_fully(SampleStream &stream, float *out, std::size_t max_frames, int channels) {
  std::size_t done = 0;
  while (done < max_frames) {
    const std::size_t n = stream.read(out + done * channels, max_frames - done);
    if (n == 0)
      break;
    done += n;
  }
  return done;
}

} // namespace avbatch::clip
