#include "media_ops/clip/mixing.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/filter_graph.h"
#include "media_ops/clip/libav_ptr.h"
#include "media_ops/clip/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace avbatch::clip {

using detail::filter_number;
using detail::filtered;

namespace {

void require_clip(const ClipPtr &clip) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
}

constexpr double max_duck_db = 40;

} // namespace

ClipPtr gain(ClipPtr clip, double db) {
  require_clip(clip);
  if (!std::isfinite(db))
    throw ClipError(QStringLiteral("音量调整值无效：%1").arg(db));
  if (db == 0)
    return clip;
  const double length = clip->duration();
  return filtered(
      {std::move(clip)},
      QStringLiteral("[in0]volume=volume=%1dB:precision=float[out]").arg(filter_number(db)),
      length);
}

ClipPtr mix(std::vector<ClipPtr> clips, double ceiling_dbtp) {
  if (clips.empty())
    throw ClipError(QStringLiteral("没有可混合的音频。"));
  double longest = 0;
  QString labels;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    require_clip(clips[i]);
    longest = std::max(longest, clips[i]->duration());
    labels += QStringLiteral("[in%1]").arg(i);
  }
  const QString graph = QStringLiteral("%1amix=inputs=%2:duration=longest:normalize=0[out]")
                            .arg(labels)
                            .arg(clips.size());
  return limit_true_peak(filtered(std::move(clips), graph, longest), ceiling_dbtp);
}

namespace {

// The voice is judged, and the music's gain set, in blocks of 10 ms; the
// gain moves smoothly from one block's start to the next.
constexpr double duck_block_sec = 0.01;
// A block counts as heard by the mean power of the five blocks around it
// (50 ms), so a single quiet block inside a word does not count as a pause.
constexpr int duck_window_blocks = 2;
// Blocks quieter than this are silence, left out of the voice's level.
constexpr double duck_silence_db = -70.0;

double power_db(double power) {
  return power > 0 ? 10 * std::log10(power) : -400.0;
}

// The mean power of each block of the voice, read through once at `rate`
// and `channels`.
std::vector<double> block_powers(const AudioClip &voice, int rate, int channels,
                                 std::size_t block) {
  std::vector<double> powers;
  const std::unique_ptr<SampleStream> stream = voice.open(rate, channels);
  std::vector<float> samples(block * std::size_t(channels));
  for (;;) {
    const std::size_t got = read_fully(*stream, samples.data(), block, channels);
    if (got == 0)
      break;
    double sum = 0;
    for (std::size_t i = 0; i < got * std::size_t(channels); ++i)
      sum += double(samples[i]) * samples[i];
    powers.push_back(sum / double(block * std::size_t(channels)));
    if (got < block)
      break;
  }
  return powers;
}

// The music's gain in dB at the start of every block (one more than there
// are blocks), from the voice's block powers.
std::vector<double> duck_gains(const std::vector<double> &powers, double depth) {
  const std::size_t n = powers.size();
  std::vector<double> heard_db(n);
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t from = b >= duck_window_blocks ? b - duck_window_blocks : 0;
    const std::size_t to = std::min(n, b + duck_window_blocks + 1);
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
      sum += powers[k];
    heard_db[b] = power_db(sum / double(2 * duck_window_blocks + 1));
  }
  // The voice's level: the energy mean of its blocks within 10 dB of the
  // mean of all its sound.
  double total = 0;
  std::size_t counted = 0;
  for (std::size_t b = 0; b < n; ++b)
    if (heard_db[b] > duck_silence_db) {
      total += std::pow(10.0, heard_db[b] / 10);
      ++counted;
    }
  double threshold_db = 0; // above anything a block can reach: nothing heard
  if (counted > 0) {
    const double gate_db = power_db(total / double(counted)) - 10;
    double loud = 0;
    std::size_t loud_blocks = 0;
    for (std::size_t b = 0; b < n; ++b)
      if (heard_db[b] > duck_silence_db && heard_db[b] >= gate_db) {
        loud += std::pow(10.0, heard_db[b] / 10);
        ++loud_blocks;
      }
    threshold_db = std::max(power_db(loud / double(loud_blocks)) - duck_presence_below_db,
                            duck_presence_floor_db);
  }

  const auto hold_blocks = std::size_t(std::lround(duck_hold_sec / duck_block_sec));
  const double down_step = depth * duck_block_sec / duck_attack_sec;
  const double up_step = depth * duck_block_sec / duck_release_sec;
  std::size_t since_heard = hold_blocks + 1;
  std::vector<double> gains(n + 1, 0.0);
  for (std::size_t b = 0; b < n; ++b) {
    since_heard = heard_db[b] > threshold_db ? 0 : since_heard + 1;
    const double target = since_heard <= hold_blocks ? -depth : 0.0;
    if (b == 0)
      gains[0] = target; // a voice heard from the first moment finds the music down
    const double now = gains[b];
    gains[b + 1] =
        target < now ? std::max(target, now - down_step) : std::min(target, now + up_step);
  }
  return gains;
}

class DuckStream final : public SampleStream {
public:
  DuckStream(const ClipPtr &music, const ClipPtr &voice, double depth, int rate, int channels)
      : block_(std::max<std::size_t>(1, std::size_t(std::lround(rate * duck_block_sec)))),
        channels_(std::size_t(channels)) {
    std::vector<double> powers = block_powers(*voice, rate, channels, block_);
    // Silence after the voice's end lets the gain come all the way back
    // within the gains worked out; past them it is 0 dB.
    powers.resize(powers.size() +
                  std::size_t(std::ceil((duck_hold_sec + duck_release_sec) / duck_block_sec)) + 2);
    gains_ = duck_gains(powers, depth);
    music_ = music->open(rate, channels);
  }

  std::size_t read(float *out, std::size_t max_frames) override {
    const std::size_t got = music_->read(out, max_frames);
    for (std::size_t i = 0; i < got; ++i, ++position_) {
      const std::size_t b = position_ / block_;
      if (b + 1 >= gains_.size())
        continue;
      const double into = double(position_ % block_) / double(block_);
      const double db = gains_[b] + (gains_[b + 1] - gains_[b]) * into;
      if (db == 0)
        continue;
      const auto factor = float(std::pow(10.0, db / 20));
      for (std::size_t c = 0; c < channels_; ++c)
        out[i * channels_ + c] *= factor;
    }
    return got;
  }

private:
  std::size_t block_;
  std::size_t channels_;
  std::vector<double> gains_;
  std::unique_ptr<SampleStream> music_;
  std::size_t position_ = 0;
};

class DuckClip final : public AudioClip {
public:
  DuckClip(ClipPtr music, ClipPtr voice, double depth)
      : music_(std::move(music)), voice_(std::move(voice)), depth_(depth) {}
  double duration() const override { return music_->duration(); }
  int channels() const override { return music_->channels(); }
  int sample_rate() const override { return music_->sample_rate(); }
  std::uint64_t channel_mask() const override { return music_->channel_mask(); }
  QString name() const override { return music_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<DuckStream>(music_, voice_, depth_, rate, channels);
  }

private:
  ClipPtr music_, voice_;
  double depth_;
};

// Folds the source's own channels into fewer by a fixed matrix.
class FoldStream final : public SampleStream {
public:
  FoldStream(std::unique_ptr<SampleStream> source, std::vector<float> matrix, int in_channels,
             int out_channels)
      : source_(std::move(source)), matrix_(std::move(matrix)), in_(std::size_t(in_channels)),
        out_(std::size_t(out_channels)) {}

  std::size_t read(float *out, std::size_t max_frames) override {
    buffer_.resize(max_frames * in_);
    const std::size_t got = source_->read(buffer_.data(), max_frames);
    for (std::size_t f = 0; f < got; ++f) {
      const float *in = buffer_.data() + f * in_;
      for (std::size_t o = 0; o < out_; ++o) {
        const float *row = matrix_.data() + o * in_;
        float sum = 0;
        for (std::size_t i = 0; i < in_; ++i)
          sum += row[i] * in[i];
        out[f * out_ + o] = sum;
      }
    }
    return got;
  }

private:
  std::unique_ptr<SampleStream> source_;
  std::vector<float> matrix_; // out_ rows of in_ weights
  std::size_t in_, out_;
  std::vector<float> buffer_;
};

class FoldClip final : public AudioClip {
public:
  explicit FoldClip(ClipPtr source) : source_(std::move(source)) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  std::uint64_t channel_mask() const override { return source_->channel_mask(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    const int own = source_->channels();
    if (channels >= own)
      return source_->open(rate, channels);
    const detail::ChannelLayout from(own, source_->channel_mask());
    const detail::ChannelLayout to(channels);
    std::vector<double> weights(std::size_t(channels) * std::size_t(own), 0.0);
    // Centre and surrounds at -3 dB, the LFE left out, no scaling down of
    // the whole (the largest sum allowed is set far beyond any reached).
    const int built = swr_build_matrix2(from.get(), to.get(), M_SQRT1_2, M_SQRT1_2, 0.0, 1e9, 1.0,
                                        weights.data(), own, AV_MATRIX_ENCODING_NONE, nullptr);
    if (built < 0)
      throw ClipError(QStringLiteral("无法把音频%1的 %2 个声道合成为 %3 个：%4")
                          .arg(quoted_path(source_->name()))
                          .arg(own)
                          .arg(channels)
                          .arg(av_error_reason(built)));
    return std::make_unique<FoldStream>(source_->open(rate, own),
                                        std::vector<float>(weights.begin(), weights.end()), own,
                                        channels);
  }

private:
  ClipPtr source_;
};

} // namespace

ClipPtr duck(ClipPtr music, ClipPtr voice, double depth_db) {
  require_clip(music);
  require_clip(voice);
  if (!(depth_db > 0))
    return music;
  return std::make_shared<DuckClip>(std::move(music), std::move(voice),
                                    std::min(depth_db, max_duck_db));
}

ClipPtr fold_down(ClipPtr clip) {
  require_clip(clip);
  return std::make_shared<FoldClip>(std::move(clip));
}

namespace {

// The fade-out is counted in samples at the rate the clip is read at, so
// that it ends exactly on the clip's last sample whatever that rate.
class FadeOutClip final : public AudioClip {
public:
  FadeOutClip(ClipPtr source, double seconds) : source_(std::move(source)), seconds_(seconds) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  std::uint64_t channel_mask() const override { return source_->channel_mask(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    const long long end = std::llround(source_->duration() * rate);
    const long long length = std::max(1LL, std::min(end, std::llround(seconds_ * rate)));
    // afade lowers the samples of its span and silences what follows; a
    // span one sample short of the fade puts the last sample after it, so
    // the sound ends in true silence.
    const QString graph = QStringLiteral("[in0]afade=type=out:start_sample=%1:nb_samples=%2:"
                                         "curve=tri[out]")
                              .arg(std::max(0LL, end - length))
                              .arg(std::max(1LL, length - 1));
    return detail::open_filtered({source_}, graph, rate, channels, source_->name());
  }

private:
  ClipPtr source_;
  double seconds_;
};

} // namespace

ClipPtr fade_out(ClipPtr clip, double seconds) {
  require_clip(clip);
  if (!(seconds > 0) || !std::isfinite(seconds))
    return clip;
  return std::make_shared<FadeOutClip>(std::move(clip), seconds);
}

ClipPtr fade_in(ClipPtr clip, double seconds) {
  require_clip(clip);
  if (!(seconds > 0) || !std::isfinite(seconds))
    return clip;
  const double length = clip->duration();
  return filtered({std::move(clip)},
                  QStringLiteral("[in0]afade=type=in:start_time=0:duration=%1:curve=tri[out]")
                      .arg(filter_number(seconds)),
                  length);
}

} // namespace avbatch::clip
