/*
 * Takes a constant offset out of a clip with a recursive filter that runs as the sound is read.
 * DcClip passes its source's properties through and builds a new DcStream for each open, so no
 * filter state is shared between readers. A DcStream reads a short block on construction to find
 * each channel's starting level, then gives those samples out through the filter before it reads
 * on.
 */
#include "media_ops/clip/dc_offset.h"

#include "media_ops/clip/clip_error.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace avbatch::clip {

namespace {

// With the rate this fixes the pole: at 48000 Hz it is exp(-2π·3/48000), about 0.9996.
constexpr double corner_hz = 3.0;
constexpr double settling_sec = 0.1;

// One pole and one zero at DC: y[n] = x[n] - x[n-1] + r * y[n-1].
class DcStream final : public SampleStream {
public:
  DcStream(std::unique_ptr<SampleStream> source, int rate, int channels)
      : source_(std::move(source)), channels_(std::size_t(channels)),
        pole_(std::exp(-2 * std::numbers::pi * corner_hz / rate)), last_in_(channels_, 0.0),
        last_out_(channels_, 0.0) {
    // The start's level is what the sound is taken to have sat at before.
    const auto frames = std::size_t(std::max(1L, std::lround(settling_sec * rate)));
    start_.resize(frames * channels_);
    // The read fills the full-size buffer before the outer resize trims it, so a clip shorter than
    // the window is averaged over the frames it really has.
    start_.resize(read_fully(*source_, start_.data(), frames, channels) * channels_);
    const std::size_t got = start_.size() / channels_;
    for (std::size_t i = 0; i < start_.size(); ++i)
      last_in_[i % channels_] += start_[i];
    // An empty source keeps its levels at zero instead of dividing by zero.
    if (got > 0)
      for (double &level : last_in_)
        level /= double(got);
  }

  std::size_t read(float *out, std::size_t max_frames) override {
    std::size_t n = 0;
    // One call never mixes held and fresh samples, so it may return less than asked: with 4800
    // frames held, reads of 4096 give 4096, then 704, then go to the source.
    if (start_taken_ < start_.size()) {
      n = std::min(max_frames, (start_.size() - start_taken_) / channels_);
      std::copy_n(start_.data() + start_taken_, n * channels_, out);
      start_taken_ += n * channels_;
      if (start_taken_ == start_.size()) {
        start_ = {};
        start_taken_ = 0;
      }
    } else {
      n = source_->read(out, max_frames);
    }
    for (std::size_t i = 0; i < n * channels_; ++i) {
      const std::size_t c = i % channels_;
      const double in = out[i];
      // With a starting level of 0.2, an input of 0.2 gives 0 and a following 0.5 gives 0.3. The
      // state stays in double because each output feeds the next.
      last_out_[c] = in - last_in_[c] + pole_ * last_out_[c];
      last_in_[c] = in;
      out[i] = float(last_out_[c]);
    }
    return n;
  }

private:
  std::unique_ptr<SampleStream> source_;
  // Must stay declared before the two level vectors, which take their size from it during
  // construction.
  const std::size_t channels_;
  const double pole_;
  std::vector<double> last_in_, last_out_;
  std::vector<float> start_; // read ahead to find the starting level, given out first
  std::size_t start_taken_ = 0;
};

class DcClip final : public AudioClip {
public:
  explicit DcClip(ClipPtr source) : source_(std::move(source)) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  std::uint64_t channel_mask() const override { return source_->channel_mask(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<DcStream>(source_->open(rate, channels), rate, channels);
  }

private:
  ClipPtr source_;
};

} // namespace

ClipPtr remove_dc_offset(ClipPtr clip) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  return std::make_shared<DcClip>(std::move(clip));
}

} // namespace avbatch::clip
