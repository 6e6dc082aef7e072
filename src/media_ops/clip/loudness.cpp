#include "media_ops/clip/loudness.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/filter_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace avbatch::clip {

using detail::filter_number;

namespace {

// What ebur128 reports for sound below its absolute gate.
constexpr double silence_lufs = -70;
// The limiter works at this many times the rate, so that it sees the peaks
// between the samples that a player's reconstruction will make.
constexpr int oversampling = 4;
// The limiter holds its ceiling this far below the asked one: going back
// down to the output rate and the lossy encoders after it add a little to
// the peaks.
constexpr double limiter_margin_db = 0.5;

// The measured peak is known to a thousandth of full scale: a peak this
// close under the ceiling still goes through the limiter.
constexpr double peak_slack_db = 0.1;
// How often the gain is corrected for what the limiter took, and when it is
// near enough not to be.
constexpr int max_corrections = 2;
constexpr double close_enough_lu = 0.1;

double number_of(const std::string &text) {
  try {
    return std::stod(text);
  } catch (...) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

// The source `gain_db` louder through the true-peak limiter.
std::unique_ptr<SampleStream> open_limited(const ClipPtr &source, double gain_db, int rate,
                                           int channels) {
  const double ceiling = std::pow(10.0, (true_peak_ceiling_dbtp - limiter_margin_db) / 20);
  const QString graph = QStringLiteral("[in0]volume=volume=%1dB:precision=float,aresample=%2,"
                                       "alimiter=limit=%3:level=0:latency=1:attack=5:release=100,"
                                       "aresample=%4[out]")
                            .arg(filter_number(gain_db))
                            .arg(rate * oversampling)
                            .arg(filter_number(ceiling))
                            .arg(rate);
  return detail::open_filtered({source}, graph, rate, channels, source->name());
}

// A clip that plays a source through open_limited, so that it can be measured.
class LimitedClip final : public AudioClip {
public:
  LimitedClip(ClipPtr source, double gain_db) : source_(std::move(source)), gain_db_(gain_db) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  QString name() const override { return source_->name(); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return open_limited(source_, gain_db_, rate, channels);
  }

private:
  ClipPtr source_;
  double gain_db_;
};

class NormalizedClip final : public AudioClip {
public:
  NormalizedClip(ClipPtr source, double target) : source_(std::move(source)), target_(target) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  QString name() const override { return source_->name(); }

  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    const Loudness measured = measure_loudness(source_, rate, channels);
    // Silence has no loudness to bring anywhere.
    if (!(measured.integrated_lufs > silence_lufs))
      return source_->open(rate, channels);
    double gain_db = target_ - measured.integrated_lufs;
    // A sound whose peaks stay under the ceiling after the gain gives the
    // limiter nothing to do: it gets the gain alone.
    if (measured.true_peak_dbtp + gain_db <=
        true_peak_ceiling_dbtp - limiter_margin_db - peak_slack_db)
      return detail::open_filtered({source_},
                                   QStringLiteral("[in0]volume=volume=%1dB:precision=float[out]")
                                       .arg(filter_number(gain_db)),
                                   rate, channels, name());
    // Where the limiter has peaks to hold down it takes some loudness with
    // them, the more the louder those peaks are: then the limited sound is
    // measured and the gain corrected by what it lacks (raising the gain
    // gives the limiter more to do, hence a second look).
    for (int i = 0; i < max_corrections; ++i) {
      const auto limited = std::make_shared<LimitedClip>(source_, gain_db);
      const double lacking = target_ - measure_loudness(limited, rate, channels).integrated_lufs;
      if (std::abs(lacking) < close_enough_lu)
        break;
      gain_db += lacking;
    }
    return open_limited(source_, gain_db, rate, channels);
  }

private:
  ClipPtr source_;
  double target_;
};

} // namespace

Loudness measure_loudness(const ClipPtr &clip, int sample_rate, int channels) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  Loudness result;
  result.integrated_lufs = silence_lufs;
  double peak = 0;
  // The filter states the loudness so far and the highest true peaks so far
  // on the frames it passes; the last frame's figures are the whole clip's.
  auto note = [&](const detail::FrameMetadata &entries) {
    for (const auto &[key, value] : entries) {
      if (key == "lavfi.r128.I") {
        const double lufs = number_of(value);
        if (std::isfinite(lufs))
          result.integrated_lufs = std::max(lufs, silence_lufs);
      } else if (key.rfind("lavfi.r128.true_peaks_ch", 0) == 0) {
        const double linear = number_of(value);
        if (std::isfinite(linear))
          peak = std::max(peak, linear);
      }
    }
  };
  std::unique_ptr<SampleStream> stream =
      detail::open_filtered({clip}, QStringLiteral("[in0]ebur128=metadata=1:peak=true[out]"),
                            sample_rate, channels, clip->name(), note);
  std::vector<float> scratch(std::size_t(8192) * std::size_t(channels));
  while (stream->read(scratch.data(), 8192) > 0) {
  }
  result.true_peak_dbtp =
      peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity();
  return result;
}

ClipPtr normalize_loudness(ClipPtr clip, double target_lufs) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  if (!std::isfinite(target_lufs))
    throw ClipError(QStringLiteral("目标响度无效：%1").arg(target_lufs));
  return std::make_shared<NormalizedClip>(std::move(clip), target_lufs);
}

} // namespace avbatch::clip
