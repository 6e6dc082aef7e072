#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace avbatch::clip {

// An open stream of interleaved float samples at the rate and channel count
// it was opened with. Holds whatever files and decoders it reads from and
// releases them when destroyed.
class SampleStream {
public:
  virtual ~SampleStream() = default;
  // Writes up to max_frames frames (max_frames * channels floats) to out and
  // returns how many it wrote; 0 means the stream has ended.
  virtual std::size_t read(float *out, std::size_t max_frames) = 0;
};

// A lazy description of a piece of audio. Nothing is decoded until a stream
// is opened; each open() starts again from the beginning, so one clip can be
// read any number of times. Clips are immutable once made and shared through
// ClipPtr: a clip that wraps others keeps them alive.
class AudioClip {
public:
  virtual ~AudioClip() = default;
  // Length in seconds as far as it is known before reading; a file's header
  // may be wrong, and the edits that need the real end find it by reading.
  virtual double duration() const = 0;
  // The clip's own channel count and sample rate (what an encoder keeps when
  // it is not told otherwise).
  virtual int channels() const = 0;
  virtual int sample_rate() const = 0;
  // Which speakers the clip's own channels are for, as FFmpeg's channel
  // mask (AV_CH_*, in that order), or 0 when that is not known. A stream
  // opened at the clip's own channel count gives them in this order (and
  // in the default order for that count when it is 0), untouched.
  virtual std::uint64_t channel_mask() const { return 0; }
  // What the clip is made of, for messages: the file or files it reads.
  virtual QString name() const = 0;
  // Opens a stream from the start at the given rate and channel count.
  virtual std::unique_ptr<SampleStream> open(int sample_rate, int channels) const = 0;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// Reads from stream until out holds max_frames frames or the stream ends;
// returns the frames read.
std::size_t read_fully(SampleStream &stream, float *out, std::size_t max_frames, int channels);

} // namespace avbatch::clip
