#include "media_ops/clip/peak_limiter.h"

#include "media_ops/clip/clip_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace avbatch::clip {

namespace {

// How far ahead the gain starts to fall before a peak, and how slowly it
// comes back after.
constexpr double lookahead_sec = 0.005;
constexpr double release_sec = 0.1;

// The peaks between samples are found at three points between each two
// (four times the rate), each interpolated from this many samples on either
// side by a Kaiser-windowed sinc: exact to a few hundredths of a decibel for
// anything below 0.9 of the Nyquist frequency.
constexpr int half_taps = 12;
constexpr int taps = 2 * half_taps;
constexpr int points_between = 3;
constexpr double kaiser_beta = 8.0;

// A gain this close to 1 is 1: the release never quite arrives otherwise,
// and sound under the ceiling is to pass bit for bit.
constexpr double unity_slack = 1e-7;

// Frames read from the source at a time.
constexpr std::size_t block_frames = 1024;

using Phase = std::array<float, taps>;

double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// phases[p][k] weighs sample i - half_taps + 1 + k for the point
// (p + 1) / 4 of the way from sample i to sample i + 1.
std::array<Phase, points_between> interpolation_phases() {
  std::array<Phase, points_between> phases{};
  for (int p = 0; p < points_between; ++p) {
    const double fraction = double(p + 1) / (points_between + 1);
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      const double t = (k - half_taps + 1) - fraction; // in samples from the point
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double w = t / half_taps;
      const double window =
          bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1 - w * w))) / bessel_i0(kaiser_beta);
      phases[p][k] = float(sinc * window);
      sum += sinc * window;
    }
    // A steady level stays that level between the samples.
    for (float &weight : phases[p])
      weight = float(weight / sum);
  }
  return phases;
}

class LimiterStream final : public SampleStream {
public:
  LimiterStream(std::unique_ptr<SampleStream> source, int rate, int channels, double ceiling)
      : source_(std::move(source)), channels_(std::size_t(channels)), ceiling_(ceiling),
        window_(std::max<std::int64_t>(half_taps, std::llround(lookahead_sec * rate))),
        release_(1 - std::exp(-1.0 / (release_sec * rate))), phases_(interpolation_phases()),
        recent_gains_(std::size_t(window_), 1.0), gains_sum_(double(window_)) {
    // Silence before the start, so that the first samples' neighbours exist.
    history_.assign(std::size_t(half_taps) * channels_, 0.0f);
    history_start_ = -half_taps;
  }

  std::size_t read(float *out, std::size_t max_frames) override {
    while (pending_.size() == taken_) {
      if (finished())
        return 0;
      advance();
    }
    const std::size_t n = std::min(max_frames, (pending_.size() - taken_) / channels_);
    std::copy_n(pending_.data() + taken_, n * channels_, out);
    taken_ += n * channels_;
    return n;
  }

private:
  // The gain of sample p is known once sample p + window_ - 1 has been
  // looked at, which needs half_taps samples after that one.
  std::int64_t delay() const { return window_ - 1 + half_taps; }

  bool finished() const { return source_end_ && next_output() >= *source_end_; }
  std::int64_t next_output() const { return next_look_ - (window_ - 1); }
  std::int64_t history_end() const {
    return history_start_ + std::int64_t(history_.size() / channels_);
  }
  const float *frame(std::int64_t index) const {
    return history_.data() + std::size_t(index - history_start_) * channels_;
  }

  void advance() {
    pending_.clear();
    taken_ = 0;
    take_from_source();
    while (next_look_ + half_taps < history_end())
      look_at(next_look_++);
    forget_old_frames();
  }

  // Appends a block of the source; once it has ended, the silence after it
  // that lets its last samples out.
  void take_from_source() {
    const std::size_t at = history_.size();
    if (!source_end_) {
      history_.resize(at + block_frames * channels_);
      const std::size_t got =
          read_fully(*source_, history_.data() + at, block_frames, int(channels_));
      history_.resize(at + got * channels_);
      if (got > 0)
        return;
      source_end_ = history_end();
      source_.reset();
    }
    history_.resize(at + std::size_t(delay() + 1) * channels_, 0.0f);
  }

  // The highest true peak of any channel in (i, i + 1).
  float peak_after(std::int64_t i) const {
    const float *first = frame(i - half_taps + 1);
    float highest = 0;
    for (std::size_t c = 0; c < channels_; ++c)
      for (const Phase &phase : phases_) {
        float value = 0;
        for (int k = 0; k < taps; ++k)
          value += phase[std::size_t(k)] * first[std::size_t(k) * channels_ + c];
        highest = std::max(highest, std::abs(value));
      }
    return highest;
  }

  void look_at(std::int64_t i) {
    const float *x = frame(i);
    float peak = 0;
    for (std::size_t c = 0; c < channels_; ++c)
      peak = std::max(peak, std::abs(x[c]));
    const float after = peak_after(i);
    peak = std::max({peak, peak_before_, after});
    peak_before_ = after;

    // The gain that sample i and the peaks on either side of it need...
    const double needed = peak > ceiling_ ? ceiling_ / peak : 1.0;
    // ...held for the window before it (the least over the last window_
    // samples looked at)...
    while (!lowest_.empty() && lowest_.back().second >= needed)
      lowest_.pop_back();
    lowest_.emplace_back(i, needed);
    while (lowest_.front().first <= i - window_)
      lowest_.pop_front();
    // ...coming back slowly once it is no longer needed...
    double gain = std::min(lowest_.front().second, held_ + (1 - held_) * release_);
    if (gain > 1 - unity_slack)
      gain = 1;
    held_ = gain;
    // ...and averaged over the window: a ramp that has reached what a peak
    // needs by the time the peak is given out, since every gain averaged
    // for it is at most that.
    double &oldest = recent_gains_[next_slot_];
    below_unity_ += int(gain < 1) - int(oldest < 1);
    gains_sum_ += gain - oldest;
    oldest = gain;
    next_slot_ = (next_slot_ + 1) % recent_gains_.size();
    // Summed afresh once round the ring, so that rounding never adds up.
    if (next_slot_ == 0)
      gains_sum_ = std::accumulate(recent_gains_.begin(), recent_gains_.end(), 0.0);
    const double smooth =
        below_unity_ == 0 ? 1.0 : std::clamp(gains_sum_ / double(window_), 0.0, 1.0);

    const std::int64_t p = i - (window_ - 1);
    if (p < 0 || (source_end_ && p >= *source_end_))
      return;
    const float *y = frame(p);
    for (std::size_t c = 0; c < channels_; ++c)
      pending_.push_back(smooth == 1.0 ? y[c] : float(y[c] * smooth));
  }

  // Drops the frames that neither a sample to give out nor an interpolation
  // still needs, a block at a time.
  void forget_old_frames() {
    const std::int64_t keep_from = std::min(next_output(), next_look_ - half_taps + 1);
    const std::int64_t unused = keep_from - history_start_;
    if (unused < std::int64_t(4 * block_frames))
      return;
    history_.erase(history_.begin(), history_.begin() + std::ptrdiff_t(unused * channels_));
    history_start_ = keep_from;
  }

  std::unique_ptr<SampleStream> source_;
  const std::size_t channels_;
  const double ceiling_;
  const std::int64_t window_;
  const double release_;
  const std::array<Phase, points_between> phases_;

  std::vector<float> history_; // interleaved frames from history_start_ on
  std::int64_t history_start_ = 0;
  std::optional<std::int64_t> source_end_; // the source's length, once it has ended
  std::int64_t next_look_ = 0;

  float peak_before_ = 0; // the true peak between the last sample looked at and the one before
  std::deque<std::pair<std::int64_t, double>> lowest_; // rising gains, the least first
  double held_ = 1;
  std::vector<double> recent_gains_; // the last window_ gains, a ring
  double gains_sum_;
  std::size_t next_slot_ = 0;
  std::int64_t below_unity_ = 0; // how many of recent_gains_ are under 1

  std::vector<float> pending_; // interleaved output not yet read
  std::size_t taken_ = 0;
};

class LimitedClip final : public AudioClip {
public:
  LimitedClip(ClipPtr source, double ceiling) : source_(std::move(source)), ceiling_(ceiling) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  std::uint64_t channel_mask() const override { return source_->channel_mask(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<LimiterStream>(source_->open(rate, channels), rate, channels, ceiling_);
  }

private:
  ClipPtr source_;
  double ceiling_; // linear
};

} // namespace

ClipPtr limit_true_peak(ClipPtr clip, double ceiling_dbtp) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  if (!std::isfinite(ceiling_dbtp))
    throw ClipError(QStringLiteral("峰值上限无效：%1").arg(ceiling_dbtp));
  return std::make_shared<LimitedClip>(std::move(clip), std::pow(10.0, ceiling_dbtp / 20));
}

} // namespace avbatch::clip
