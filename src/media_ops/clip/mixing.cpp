#include "media_ops/clip/mixing.h"

#include "media_ops/clip/clip_error.h"
#include "media_ops/clip/filter_graph.h"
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

// The compressor that ducks runs at its highest ratio; the depth is set by
// its threshold against a side signal of known level (see duck()).
constexpr double duck_ratio = 20;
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

ClipPtr duck(ClipPtr music, ClipPtr voice, double depth_db) {
  require_clip(music);
  require_clip(voice);
  if (!(depth_db > 0))
    return music;
  const double depth = std::min(depth_db, max_duck_db);
  // The voice, padded with silence should it end first, is raised so that
  // anything from duck_presence_db up reaches full scale, and clipped there:
  // a side signal that is either near 0 dBFS or quiet. Against it the
  // compressor's reduction, (level - threshold) * (1 - 1 / ratio), is the
  // depth asked for whenever the voice is heard.
  const double threshold_db = -depth / (1 - 1 / duck_ratio);
  const double length = music->duration();
  const QString graph =
      QStringLiteral("[in1]apad,volume=volume=%1dB:precision=float,asoftclip=type=hard[side];"
                     "[in0][side]sidechaincompress=threshold=%2:ratio=%3:attack=100:release=500:"
                     "knee=1:detection=rms:link=maximum[out]")
          .arg(filter_number(-duck_presence_db))
          .arg(filter_number(std::pow(10.0, threshold_db / 20)))
          .arg(filter_number(duck_ratio));
  return filtered({std::move(music), std::move(voice)}, graph, length);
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
