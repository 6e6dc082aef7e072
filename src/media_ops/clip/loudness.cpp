#include "media_ops/clip/loudness.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/dc_offset.h"
#include "media_ops/clip/filter_graph.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"
#include "media_ops/clip/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace avbatch::clip {

namespace {

// What ebur128 reports for sound below its absolute gate.
constexpr double silence_lufs = -70;
// The limiter holds its peaks this far under the ceiling asked for: the
// lossy encoders after it add a little to them.
constexpr double limiter_margin_db = 0.5;

// The measured peak is known to a thousandth of full scale: a peak this
// close under the ceiling still goes through the limiter.
constexpr double peak_slack_db = 0.1;
// How often the gain is corrected for what the limiter took, and when it is
// near enough not to be.
constexpr int max_corrections = 4;
constexpr double close_enough_lu = 0.1;
// The gain is raised at most this far beyond the plain gain to make up for
// what the limiter takes: past that a louder target is out of reach, and
// driving the limiter harder would only distort.
constexpr double most_limiting_db = 12;

// How often a file is written before its true peak is taken as it is, and
// how much further under the excess the next try sets the ceiling.
constexpr int max_encodings = 4;
constexpr double retry_margin_db = 0.2;
// A written file further than this off its target is encoded again, aimed
// by what it missed, up to max_aims encodings in all.
constexpr double reaim_beyond_lu = 0.2;
constexpr int max_aims = 3;

double number_of(const std::string &text) {
  try {
    return std::stod(text);
  } catch (...) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

// The loudness of one source at each rate and channel count it was read
// at, shared by the clips that normalise it under different ceilings, so
// that trying again does not measure it again.
class SourceLoudness {
public:
  explicit SourceLoudness(ClipPtr source) : source_(std::move(source)) {}
  const ClipPtr &source() const { return source_; }
  Loudness at(int rate, int channels) {
    std::lock_guard lock(mutex_);
    const auto key = std::pair(rate, channels);
    if (const auto found = known_.find(key); found != known_.end())
      return found->second;
    const Loudness measured = measure_loudness(source_, rate, channels);
    known_.emplace(key, measured);
    return measured;
  }

private:
  const ClipPtr source_;
  std::mutex mutex_;
  std::map<std::pair<int, int>, Loudness> known_;
};

class NormalizedClip final : public AudioClip {
public:
  NormalizedClip(std::shared_ptr<SourceLoudness> source, double target, double ceiling_dbtp)
      : source_(std::move(source)), target_(target), limit_dbtp_(ceiling_dbtp - limiter_margin_db) {
  }
  double duration() const override { return source().duration(); }
  int channels() const override { return source().channels(); }
  int sample_rate() const override { return source().sample_rate(); }
  std::uint64_t channel_mask() const override { return source().channel_mask(); }
  QString name() const override { return source().name(); }

  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    const ClipPtr &sound = source_->source();
    const Loudness measured = source_->at(rate, channels);
    // Silence has no loudness to bring anywhere.
    if (!(measured.integrated_lufs > silence_lufs))
      return sound->open(rate, channels);
    const double plain_gain_db = target_ - measured.integrated_lufs;
    // A sound whose peaks stay under the ceiling after the gain gives the
    // limiter nothing to do: it gets the gain alone.
    if (measured.true_peak_dbtp + plain_gain_db <= limit_dbtp_ - peak_slack_db)
      return gain(sound, plain_gain_db)->open(rate, channels);
    // Where the limiter has peaks to hold down it takes some loudness with
    // them, the more the louder those peaks are: then the limited sound is
    // measured and the gain corrected by what it lacks. Raising the gain
    // gives the limiter more to do, so each further step is scaled by how
    // much the last one brought.
    double gain_db = plain_gain_db;
    double last_gain_db = 0, last_lufs = 0;
    for (int i = 0; i < max_corrections; ++i) {
      const double lufs = measure_loudness(limited(gain_db), rate, channels).integrated_lufs;
      const double lacking = target_ - lufs;
      if (std::abs(lacking) < close_enough_lu)
        break;
      double yield = 1; // loudness gained per decibel of gain
      if (i > 0 && gain_db != last_gain_db)
        yield = std::clamp((lufs - last_lufs) / (gain_db - last_gain_db), 0.1, 1.0);
      last_gain_db = gain_db;
      last_lufs = lufs;
      gain_db = std::min(gain_db + lacking / yield, plain_gain_db + most_limiting_db);
      if (gain_db == last_gain_db)
        break;
    }
    return limited(gain_db)->open(rate, channels);
  }

private:
  const AudioClip &source() const { return *source_->source(); }
  ClipPtr limited(double gain_db) const {
    return limit_true_peak(gain(source_->source(), gain_db), limit_dbtp_);
  }

  std::shared_ptr<SourceLoudness> source_;
  double target_;
  double limit_dbtp_;
};

void require_number(double value, const char *what) {
  if (!std::isfinite(value))
    throw ClipError(QStringLiteral("%1无效：%2").arg(QString::fromUtf8(what)).arg(value));
}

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

ClipPtr normalize_loudness(ClipPtr clip, double target_lufs, double ceiling_dbtp) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  require_number(target_lufs, "目标响度");
  require_number(ceiling_dbtp, "峰值上限");
  // An offset would count towards the peaks and not at all towards the
  // loudness, and the gain would carry it along.
  return std::make_shared<NormalizedClip>(
      std::make_shared<SourceLoudness>(remove_dc_offset(std::move(clip))), target_lufs,
      ceiling_dbtp);
}

Loudness encode_under_ceiling(const std::function<ClipPtr(double ceiling_dbtp)> &sound_under,
                              const QString &path, const EncodeOptions &options) {
  double ceiling = true_peak_ceiling_dbtp;
  for (int encoding = 1;; ++encoding) {
    encode_in_place(sound_under(ceiling), path, options);
    const ClipPtr written = open_audio(path);
    Loudness reached = measure_loudness(written, written->sample_rate(), written->channels());
    const double excess = reached.true_peak_dbtp - true_peak_ceiling_dbtp;
    reached.target_met = !(excess > 0);
    if (reached.target_met || encoding == max_encodings)
      return reached;
    ceiling -= excess + retry_margin_db;
  }
}

Loudness encode_at_loudness(const ClipPtr &clip, double target_lufs, const QString &path,
                            const EncodeOptions &options) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
  require_number(target_lufs, "目标响度");
  const auto source = std::make_shared<SourceLoudness>(remove_dc_offset(clip));
  // What the encoder leaves out (a lossy one drops the highest
  // frequencies, which the loudness weighting counts most) can move the
  // file off the target the sound before it reached: the file is aimed
  // again by what it missed.
  double aim = target_lufs;
  Loudness reached;
  for (int pass = 1;; ++pass) {
    reached = encode_under_ceiling(
        [&](double ceiling) { return std::make_shared<NormalizedClip>(source, aim, ceiling); },
        path, options);
    const double missed = target_lufs - reached.integrated_lufs;
    if (pass == max_aims || !(reached.integrated_lufs > silence_lufs) ||
        std::abs(missed) <= reaim_beyond_lu)
      break;
    aim += missed;
  }
  reached.target_met =
      reached.target_met && std::abs(reached.integrated_lufs - target_lufs) <= target_tolerance_lu;
  return reached;
}

} // namespace avbatch::clip
