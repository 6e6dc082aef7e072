/*
 * Brings each sound of a video to one loudness and muxes the results with its picture.
 * NormalizeJob first lists the sounds and subtitles in look_at, then encodes each sound to a
 * temporary AAC file in prepare, and command passes those files to normalize_video_command. Once
 * the run is over, normalize_video_one reads the job's measurements and adds warnings and loudness
 * figures to the result.
 */
#include "media_ops/normalize_video.h"

#include "media_ops/clip/encode.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/replace_audio.h"
#include "media_ops/sound_bed.h"
#include "media_ops/video_job.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace avbatch {

// The order of sounds must be that of the video's own audio streams, because metadata is matched
// by position alone.
QStringList normalize_video_command(const QString &tool, const QString &video,
                                    const QStringList &sounds, const QList<int> &subtitles,
                                    const QString &out, bool compat,
                                    const QStringList &picture_args, const KeptTags &kept) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video);
  for (const QString &sound : sounds)
    cmd << tool_input_args(sound);
  cmd << "-map"
      << "0:v:0";
  // Input 0 is the video, so sound i is input i + 1: the second sound is mapped as "2:a:0".
  for (int i = 0; i < sounds.size(); ++i)
    cmd << "-map" << QStringLiteral("%1:a:0").arg(i + 1);
  for (const int s : subtitles)
    cmd << "-map" << QStringLiteral("0:s:%1").arg(s);
  cmd << video_codec_args(compat) << picture_args << "-c:a"
      << "copy";
  if (!subtitles.isEmpty())
    cmd << "-c:s"
        << "mov_text";
  // Each new sound speaks as the one it replaces: its language, its title.
  for (int i = 0; i < sounds.size(); ++i)
    cmd << QStringLiteral("-map_metadata:s:a:%1").arg(i) << QStringLiteral("0:s:a:%1").arg(i);
  // The first sound is the one players choose; the others only on request.
  for (int i = 0; i < sounds.size(); ++i)
    cmd << QStringLiteral("-disposition:a:%1").arg(i) << (i == 0 ? "default" : "0");
  // The audio language is withheld because the per-stream metadata maps above already bring each
  // sound its own.
  cmd << kept_tag_args({kept.apple_keys, {}}, false) << out;
  return cmd;
}

// Stereo has a range of 128000 to 320000: a source at 96000 gives "128k", one at 500000 gives
// "320k" and one that states nothing gives "192k". The division drops any fraction of a kilobit.
QString normalized_bitrate(long long source_bits_per_second, int channels) {
  const long long n = std::max(1, channels);
  const long long least = 64000 * n;
  const long long most = std::min(160000 * n, 640000LL);
  const long long wanted = source_bits_per_second > 0 ? source_bits_per_second : 96000 * n;
  // Above ten channels least exceeds the 640000 cap, and std::clamp requires that its lower bound
  // not exceed its upper. The inner max then makes both equal, so 12 channels give "768k".
  return QStringLiteral("%1k").arg(std::clamp(wanted, least, std::max(least, most)) / 1000);
}

bool subtitle_fits_mp4(const QString &codec) {
  static const QStringList text_forms{"subrip", "ass", "ssa", "webvtt", "mov_text", "text"};
  return text_forms.contains(codec);
}

QString left_out_warning(const QStringList &left_out) {
  if (left_out.isEmpty())
    return {};
  return QStringLiteral("（警告：MP4 无法容纳的字幕已省略：%1）")
      .arg(left_out.join(QStringLiteral("、")));
}

namespace {

// Holds the state of one job and is not meant for a second run, since the lists are only appended
// to. prepare needs the tracks from look_at, and command needs the sound files from prepare.
class NormalizeJob : public VideoJob {
public:
  explicit NormalizeJob(const NormalizeOptions &options) : options_(options) {}
  // The tool reads these files during the run, so they are removed only when the job object goes,
  // which includes the case of an exception unwinding through normalize_video_one.
  ~NormalizeJob() override {
    for (const MediaPath &p : sounds_)
      QFile::remove(p.qt_text());
  }

  const std::vector<clip::Loudness> &reached() const { return reached_; }
  const std::optional<clip::Loudness> &before() const { return before_; }
  const QStringList &left_out() const { return left_out_; }

protected:
  Texts texts() const override {
    return {QStringLiteral("统一响度完成（优先保真）："),
            QStringLiteral("统一响度完成（兼容重编码）："),
            QStringLiteral("统一响度失败（优先保真 mux 出错）："),
            QStringLiteral("统一响度失败（兼容重编码出错）：")};
  }

  clip::VideoInfo look_at(const MediaPath &video_path) override {
    // The header alone: the picture's length is measured in the file written.
    const clip::VideoInfo info = clip::probe_video(video_path.qt_text());
    tracks_ = clip::sound_tracks(video_path.qt_text());
    // Streams are sorted by their index among the subtitles: with subrip, hdmv_pgs_subtitle and
    // ass, subtitles_ becomes 0 and 2, and the second codec goes to left_out_ for the warning.
    for (int i = 0; i < info.subtitle_codecs.size(); ++i) {
      if (subtitle_fits_mp4(info.subtitle_codecs[i]))
        subtitles_ << i;
      else
        left_out_ << info.subtitle_codecs[i];
    }
    return info;
  }

  std::optional<JobResult> prepare(const MediaPath &video_path, const MediaPath &output,
                                   bool) override {
    // Comes before any temporary file is made, and guarantees that front() below has an element.
    if (tracks_.empty())
      return JobResult::skipped(SkipReason::NoAudioTrack,
                                QStringLiteral("跳过（无音轨）：") + video_path.name());
    if (options_.measure_loudness) {
      const clip::ClipPtr &first = tracks_.front().clip;
      before_ = clip::measure_loudness(first, first->sample_rate(), first->channels());
    }
    for (const clip::SoundTrack &track : tracks_) {
      // Removed as pending only if the program ends while the job runs;
      // otherwise this job removes it when it ends.
      held_.push_back(std::make_unique<NewTempFile>(
          [&] { return temp_audio_path(video_path, output.parent()); }));
      const MediaPath &sound = held_.back()->path();
      // Listed before the encoding, so that the destructor also removes the file when
      // encode_at_loudness throws.
      sounds_ << sound;
      clip::EncodeOptions encoding;
      encoding.codec = QStringLiteral("aac");
      encoding.keep_channels = true;
      encoding.bitrate = normalized_bitrate(track.bitrate, track.clip->channels());
      encoding.shown_path = output.qt_text();
      reached_.push_back(
          clip::encode_at_loudness(track.clip, options_.loudness_lufs, sound.qt_text(), encoding));
    }
    return std::nullopt;
  }

  bool output_has_sound() const override { return true; }

  QStringList command(const QString &tool, const QString &video, const QString &out, bool compat,
                      const QStringList &picture_args, const KeptTags &kept) const override {
    QStringList sounds;
    for (const MediaPath &p : sounds_)
      sounds << tool_file_arg(p);
    return normalize_video_command(tool, video, sounds, subtitles_, out, compat, picture_args,
                                   kept);
  }

private:
  const NormalizeOptions options_;
  // Once prepare is through, entry i of sounds_, held_ and reached_ belongs to track i.
  std::vector<clip::SoundTrack> tracks_;
  QList<int> subtitles_;
  QStringList left_out_;
  QList<MediaPath> sounds_;
  std::vector<std::unique_ptr<NewTempFile>> held_;
  std::vector<clip::Loudness> reached_;
  // Loudness of the first track before the change; empty unless measuring was asked for.
  std::optional<clip::Loudness> before_;
};

} // namespace

JobResult normalize_video_one(const MediaPath &video_path, const OutputTarget &target,
                              const NormalizeOptions &options) {
  NormalizeJob job(options);
  JobResult result = job.run(video_path, target, options.mode, options.keep_dates);
  // A job that wrote no file, such as a skipped one, keeps its result unchanged.
  if (!result.written)
    return result;
  for (const clip::Loudness &reached : job.reached())
    result.log_text += loudness_warning(reached, options.loudness_lufs);
  result.log_text += left_out_warning(job.left_out());
  if (options.measure_loudness) {
    result.loudness_before = job.before();
    result.loudness = loudness_if_readable(*result.written);
    // loudness_if_readable is not told the target, so whether it was met is taken from the
    // encoding of the first sound.
    if (result.loudness && !job.reached().empty())
      result.loudness->target_met = job.reached().front().target_met;
  }
  return result;
}

} // namespace avbatch
