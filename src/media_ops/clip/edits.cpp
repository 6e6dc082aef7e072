/*
 * Builds clips that join, loop, shorten or late-start other clips without copying any sound. The
 * public functions check their arguments and return light objects that hold their sources and,
 * apart from a join, a time in seconds. Opening one turns that time into frames at the requested
 * rate and creates a stream, which pulls from its source as it is read and returns 0 at the end.
 * All positions live in the streams, so one clip can be opened several times and edits can be
 * nested.
 */
#include "media_ops/clip/edits.h"

#include "media_ops/clip/clip_error.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace avbatch::clip {

namespace {

// Rounds to the nearest frame: 0.0333 s at 48000 Hz is 1598.4, so 1598 frames.
long long frames_of(double seconds, int sample_rate) {
  return std::llround(seconds * sample_rate);
}

// The clip classes use their source without testing it, so a null has to be stopped before one is
// built.
void require_clip(const ClipPtr &clip) {
  if (!clip)
    throw ClipError(QStringLiteral("没有可用的音频。"));
}

void require_length(double seconds, const char *what) {
  // NaN would pass the test for below zero, hence the finite check. Zero is allowed and gives a
  // clip without frames.
  if (!std::isfinite(seconds) || seconds < 0)
    throw ClipError(QStringLiteral("%1长度无效：%2").arg(QString::fromUtf8(what)).arg(seconds));
}

// Base for edits of one clip.
class Wrapper : public AudioClip {
public:
  // An edit changes only the timing, so derived classes replace duration() and add open(), and
  // inherit the rest.
  explicit Wrapper(ClipPtr source) : source_(std::move(source)) {}
  double duration() const override { return source_->duration(); }
  int channels() const override { return source_->channels(); }
  int sample_rate() const override { return source_->sample_rate(); }
  std::uint64_t channel_mask() const override { return source_->channel_mask(); }
  QString name() const override { return source_->name(); }

protected:
  ClipPtr source_;
};

class JoinStream final : public SampleStream {
public:
  JoinStream(std::vector<ClipPtr> clips, int rate, int channels)
      : clips_(std::move(clips)), rate_(rate), channels_(channels) {}
  std::size_t read(float *out, std::size_t max_frames) override {
    // Both tests are needed: while the last clip plays, next_ is already at the end of the list
    // but current_ is still set.
    while (next_ < clips_.size() || current_) {
      if (!current_)
        current_ = clips_[next_++]->open(rate_, channels_);
      // A read of 0 is taken as this clip's end and moves on within the same call, since passing
      // it on would end the whole join. Callers must therefore ask for at least one frame.
      if (const std::size_t n = current_->read(out, max_frames))
        return n;
      current_.reset(); // one file open at a time
    }
    return 0;
  }

private:
  std::vector<ClipPtr> clips_; // a stream keeps what it reads alive
  int rate_, channels_;
  std::size_t next_ = 0;
  std::unique_ptr<SampleStream> current_;
};

class JoinClip final : public AudioClip {
public:
  explicit JoinClip(std::vector<ClipPtr> clips) : clips_(std::move(clips)) {}
  // Adds up the stated durations, while the stream plays each clip until it gives no more, so the
  // two can differ slightly.
  double duration() const override {
    double sum = 0;
    for (const auto &c : clips_)
      sum += c->duration();
    return sum;
  }
  // The largest count and rate win, so that no source is reduced when the join is opened with its
  // own values: mono at 44100 Hz with stereo at 48000 Hz gives stereo at 48000 Hz.
  int channels() const override {
    int most = 0;
    for (const auto &c : clips_)
      most = std::max(most, c->channels());
    return most;
  }
  int sample_rate() const override {
    int most = 0;
    for (const auto &c : clips_)
      most = std::max(most, c->sample_rate());
    return most;
  }
  QString name() const override {
    QStringList names;
    for (const auto &c : clips_)
      names << c->name();
    // A file used several times is named once: a, b, a becomes a、b.
    names.removeDuplicates();
    return names.join(QStringLiteral("、"));
  }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<JoinStream>(clips_, rate, channels);
  }

private:
  std::vector<ClipPtr> clips_;
};

class LoopStream final : public SampleStream {
public:
  LoopStream(ClipPtr source, long long total, int rate, int channels)
      : source_(std::move(source)), left_(total), rate_(rate), channels_(channels) {}
  std::size_t read(float *out, std::size_t max_frames) override {
    // Capping by left_ makes the last pass stop on the exact frame. A 3 s source looped to 7 s at
    // 48000 Hz gives 144000, 144000 and 48000 frames, after which want is 0 and reads return 0.
    const std::size_t want = std::size_t(std::min<long long>(left_, max_frames));
    while (want > 0) {
      if (!pass_)
        pass_ = source_->open(rate_, channels_);
      if (const std::size_t n = pass_->read(out, want)) {
        pass_frames_ += n;
        left_ -= n;
        return n;
      }
      // The real end of the source: start it again, unless it gave nothing,
      // which would make this loop run for ever.
      if (pass_frames_ == 0)
        throw ClipError(
            QStringLiteral("音频%1没有任何声音，无法循环。").arg(quoted_path(source_->name())));
      pass_.reset();
      pass_frames_ = 0;
    }
    return 0;
  }

private:
  ClipPtr source_;
  long long left_;
  int rate_, channels_;
  std::unique_ptr<SampleStream> pass_;
  // Counts the current pass only, so a source that gives nothing when reopened is also caught, not
  // just one that was empty at first.
  long long pass_frames_ = 0;
};

class LoopClip final : public Wrapper {
public:
  LoopClip(ClipPtr source, double seconds) : Wrapper(std::move(source)), seconds_(seconds) {}
  double duration() const override { return seconds_; }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<LoopStream>(source_, frames_of(seconds_, rate), rate, channels);
  }

private:
  double seconds_;
};

// Plays at most `limit` frames of the source.
class CutStream final : public SampleStream {
public:
  CutStream(std::unique_ptr<SampleStream> source, long long limit)
      : source_(std::move(source)), limit_(limit) {}
  std::size_t read(float *out, std::size_t max_frames) override {
    const long long want = std::min<long long>(limit_ - position_, max_frames);
    // After the source has ended the pointer is null, and further reads must keep returning 0
    // without touching it.
    if (want <= 0 || !source_)
      return 0;
    const std::size_t n = source_->read(out, std::size_t(want));
    if (n == 0)
      source_.reset(); // its file is released as soon as it ends
    position_ += n;
    return n;
  }

private:
  std::unique_ptr<SampleStream> source_;
  long long limit_;
  long long position_ = 0;
};

class CutClip final : public Wrapper {
public:
  CutClip(ClipPtr source, double end) : Wrapper(std::move(source)), end_(end) {}
  // The smaller value is right because a cut never pads: an end of 10 s on a 4 s source lasts 4 s.
  double duration() const override { return std::min(end_, source_->duration()); }
  // The source is opened at once here, not at the first read as in a join or loop, so a failure to
  // open it comes out of this call.
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<CutStream>(source_->open(rate, channels), frames_of(end_, rate));
  }

private:
  double end_;
};

// How long the sound takes to rise from silence where a clip starts within
// its source: a start in the middle of a waveform would click.
constexpr double start_ramp_seconds = 0.005;

// Drops the first `skip` frames of the source and ramps the rest in, from
// silence to full level over `ramp` frames.
class SkipStream final : public SampleStream {
public:
  SkipStream(std::unique_ptr<SampleStream> source, long long skip, long long ramp, int channels)
      : source_(std::move(source)), skip_(skip), ramp_(ramp), channels_(channels) {}
  std::size_t read(float *out, std::size_t max_frames) override {
    // The caller's buffer serves as scratch space for the dropped frames, which the next read
    // overwrites. Skipping 10000 frames with room for 4096 takes reads of 4096, 4096 and 1808. A
    // source that ends during the skip gives no sound at all.
    while (skip_ > 0) {
      const std::size_t n = source_->read(out, std::size_t(std::min<long long>(skip_, max_frames)));
      if (n == 0)
        return 0;
      skip_ -= (long long)n;
    }
    const std::size_t n = source_->read(out, max_frames);
    // ramped_ carries over between calls, so a ramp split across small reads continues smoothly.
    // At 48000 Hz it spans 240 frames: the first has gain 0, and the one at index 120 has 0.5. All
    // channels of a frame share one gain, which keeps their balance.
    for (std::size_t i = 0; i < n && ramped_ < ramp_; ++i, ++ramped_) {
      const float gain = float(double(ramped_) / double(ramp_));
      for (int c = 0; c < channels_; ++c)
        out[i * channels_ + c] *= gain;
    }
    return n;
  }

private:
  std::unique_ptr<SampleStream> source_;
  long long skip_;
  long long ramp_;
  int channels_;
  long long ramped_ = 0;
};

class StartClip final : public Wrapper {
public:
  StartClip(ClipPtr source, double start) : Wrapper(std::move(source)), start_(start) {}
  // Held at zero because the start may lie beyond the source's end.
  double duration() const override { return std::max(0.0, source_->duration() - start_); }
  std::unique_ptr<SampleStream> open(int rate, int channels) const override {
    return std::make_unique<SkipStream>(source_->open(rate, channels), frames_of(start_, rate),
                                        std::max(1LL, frames_of(start_ramp_seconds, rate)),
                                        channels);
  }

private:
  double start_;
};

} // namespace

ClipPtr join(std::vector<ClipPtr> clips) {
  if (clips.empty())
    throw ClipError(QStringLiteral("没有可拼接的音频。"));
  for (const auto &c : clips)
    require_clip(c);
  return std::make_shared<JoinClip>(std::move(clips));
}

ClipPtr loop(ClipPtr clip, double seconds) {
  require_clip(clip);
  require_length(seconds, "循环");
  // Written as a negation so that a NaN duration is refused too.
  if (!(clip->duration() > 0))
    throw ClipError(QStringLiteral("音频%1时长为零，无法循环。").arg(quoted_path(clip->name())));
  return std::make_shared<LoopClip>(std::move(clip), seconds);
}

ClipPtr cut(ClipPtr clip, double end) {
  require_clip(clip);
  require_length(end, "截取");
  return std::make_shared<CutClip>(std::move(clip), end);
}

ClipPtr start_at(ClipPtr clip, double start) {
  require_clip(clip);
  if (!std::isfinite(start) || start < 0)
    throw ClipError(QStringLiteral("起点无效：%1").arg(start));
  // Even with nothing to skip, a StartClip would ramp the opening from silence, so zero hands back
  // the clip itself.
  if (start == 0)
    return clip;
  return std::make_shared<StartClip>(std::move(clip), start);
}

} // namespace avbatch::clip
