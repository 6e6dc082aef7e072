#include "media_ops/replace_audio.h"

#include "media_files/temp_names.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/stream_copy.h"
#include "media_ops/normalize_video.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/sound_bed.h"
#include "media_ops/video_job.h"

#include <QFile>
#include <QUuid>

#include <memory>

namespace avbatch {

namespace {

// The longest file name common file systems take, in bytes of UTF-8.
constexpr int max_name_bytes = 255;

// Removes a file if it is there; any failure is ignored.
void remove_quietly(const MediaPath &p) {
  QFile::remove(p.qt_text());
}

} // namespace

QStringList replace_audio_command(const QString &tool, const QString &video, const QString &audio,
                                  const QString &out, bool compat, const QStringList &picture_args,
                                  bool copy_audio, const KeptTags &kept) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video) << tool_input_args(audio) << "-map"
      << "0:v:0"
      << "-map"
      << "1:a:0";
  cmd << video_codec_args(compat) << picture_args << "-c:a" << (copy_audio ? "copy" : "aac")
      << "-shortest" << kept_tag_args(kept, true) << out;
  return cmd;
}

KeptStreams kept_streams_of(const clip::VideoInfo &source) {
  KeptStreams kept;
  kept.sounds = int(source.audio_codecs.size());
  for (int i = 0; i < kept.sounds; ++i) {
    if (!clip::mp4_holds(source.audio_codecs[i])) {
      kept.reencoded << i;
      if (clip::is_lossless(source.audio_codecs[i]))
        kept.lossless << i;
    }
    kept.channels << source.audio_channels.value(i);
    kept.titles << source.audio_titles.value(i);
  }
  for (int i = 0; i < source.subtitle_codecs.size(); ++i) {
    if (subtitle_fits_mp4(source.subtitle_codecs[i]))
      kept.subtitles << i;
    else
      kept.left_out << source.subtitle_codecs[i];
  }
  return kept;
}

QStringList add_track_command(const QString &tool, const QString &video, const QString &audio,
                              const QString &out, bool compat, const QStringList &picture_args,
                              bool copy_audio, const KeptTags &kept, const KeptStreams &streams,
                              const AddedTrack &track) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video) << tool_input_args(audio) << "-map"
      << "0:v:0";
  for (int i = 0; i < streams.sounds; ++i)
    cmd << "-map" << QStringLiteral("0:a:%1").arg(i);
  cmd << "-map"
      << "1:a:0";
  for (const int s : streams.subtitles)
    cmd << "-map" << QStringLiteral("0:s:%1").arg(s);
  cmd << video_codec_args(compat) << picture_args << "-c:a"
      << "copy";
  for (const int i : streams.reencoded) {
    if (streams.lossless.contains(i)) {
      cmd << QStringLiteral("-c:a:%1").arg(i) << "alac";
      continue;
    }
    const int channels = streams.channels.value(i) > 0 ? streams.channels.value(i) : 2;
    cmd << QStringLiteral("-c:a:%1").arg(i) << "aac" << QStringLiteral("-b:a:%1").arg(i)
        << QStringLiteral("%1k").arg(64 * channels);
  }
  const QString added = QString::number(streams.sounds);
  cmd << "-c:a:" + added << (copy_audio ? "copy" : "aac");
  if (!streams.subtitles.isEmpty())
    cmd << "-c:s"
        << "mov_text";
  for (int i = 0; i < streams.sounds; ++i)
    cmd << QStringLiteral("-disposition:a:%1").arg(i) << "0";
  cmd << "-disposition:a:" + added << "default";
  for (int i = 0; i < streams.sounds; ++i)
    if (!streams.titles.value(i).isEmpty())
      cmd << QStringLiteral("-metadata:s:a:%1").arg(i)
          << QStringLiteral("handler_name=") + streams.titles.value(i);
  cmd << "-metadata:s:a:" + added << QStringLiteral("title=") + track.title;
  cmd << "-metadata:s:a:" + added << QStringLiteral("handler_name=") + track.title;
  if (!track.language.isEmpty())
    cmd << "-metadata:s:a:" + added << QStringLiteral("language=") + track.language;
  cmd << kept_tag_args({kept.apple_keys, {}}, false) << out;
  return cmd;
}

MediaPath temp_audio_path(const MediaPath &video_path, const MediaPath &out_dir) {
  const QString digits = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
  const QString name = temp_audio_file_name(video_path.stem(), digits);
  // A long stem would make the name too long for the file system (255 bytes)
  // although the output's own name fits: such a video gets a short name.
  if (name.toUtf8().size() <= max_name_bytes)
    return out_dir.joined(name);
  return out_dir.joined(temp_audio_file_name(QStringLiteral("avbatch"), digits));
}

// The clips are released on every way out.
std::optional<clip::Loudness> write_audio_bed(const QList<MediaPath> &audio_paths, double duration,
                                              const ReplaceOptions &options,
                                              const MediaPath &temp_audio,
                                              const QString &shown_path, const clip::ClipPtr &own) {
  clip::EncodeOptions encoding;
  encoding.codec = QStringLiteral("aac");
  encoding.bitrate = QStringLiteral("192k");
  encoding.sample_rate = 44100;
  encoding.shown_path = shown_path;
  if (options.sound.any())
    return encode_replacement_sound(audio_paths, duration, options, own, temp_audio.qt_text(),
                                    encoding);
  // With every sound option off the sound is the bed alone, faded out.
  clip::encode_in_place(replacement_sound(audio_paths, duration, options, own),
                        temp_audio.qt_text(), encoding);
  return std::nullopt;
}

namespace {

class ReplaceJob : public VideoJob {
public:
  ReplaceJob(const QList<MediaPath> &audio_paths, const ReplaceOptions &options)
      : audio_paths_(audio_paths), options_(options) {}
  // In compat mode the temporary audio goes on every way out of the tool's
  // run; in fidelity mode a failed run keeps it.
  ~ReplaceJob() override {
    if (remove_temp_audio_)
      remove_quietly(temp_audio_);
  }
  // The loudness and true peak the written sound reached, when it had a
  // loudness to reach or a mix's ceiling to keep.
  const std::optional<clip::Loudness> &reached() const { return reached_; }
  // The subtitles an output that keeps the video's streams had to leave out.
  const QStringList &left_out() const { return kept_.left_out; }

protected:
  Texts texts() const override {
    return {QStringLiteral("替换完成（优先保真）："), QStringLiteral("替换完成（兼容重编码）："),
            QStringLiteral("替换失败（优先保真 mux 出错）："),
            QStringLiteral("替换失败（兼容重编码出错）：")};
  }

  // One look at the video gives its picture, its length and its own sound.
  // The video is only read for these; it is released before the tool runs
  // (the own sound opens it again when it is read).
  clip::VideoInfo look_at(const MediaPath &video_path) override {
    const clip::VideoClip video = clip::open_video(video_path.qt_text());
    duration_ = video.duration().value_or(0.0);
    own_sound_ = video.audio();
    if (options_.added_track.on)
      kept_ = kept_streams_of(video.picture());
    return video.picture();
  }

  // The new sound, written beside the output before the tool runs.
  std::optional<JobResult> prepare(const MediaPath &video_path, const MediaPath &output,
                                   bool compat) override {
    if (!(duration_ > 0))
      return JobResult::skipped(SkipReason::BadDuration,
                                QStringLiteral("跳过（时长异常）：") + video_path.name());
    // Removed as pending only if the program ends while this job runs;
    // otherwise the rules above decide what becomes of the temporary audio.
    temp_audio_file_ =
        std::make_unique<NewTempFile>([&] { return temp_audio_path(video_path, output.parent()); });
    temp_audio_ = temp_audio_file_->path();
    reached_ = write_audio_bed(audio_paths_, duration_, options_, temp_audio_, output.qt_text(),
                               own_sound_);
    remove_temp_audio_ = compat;
    return std::nullopt;
  }

  bool output_has_sound() const override { return true; }

  QStringList command(const QString &tool, const QString &video, const QString &out, bool compat,
                      const QStringList &picture_args, const KeptTags &kept) const override {
    if (options_.added_track.on)
      return add_track_command(tool, video, tool_file_arg(temp_audio_), out, compat, picture_args,
                               options_.sound.any(), kept, kept_, options_.added_track);
    return replace_audio_command(tool, video, tool_file_arg(temp_audio_), out, compat, picture_args,
                                 options_.sound.any(), kept);
  }

  void tool_succeeded(bool compat) override {
    if (!compat)
      remove_quietly(temp_audio_);
  }

private:
  const QList<MediaPath> audio_paths_;
  const ReplaceOptions options_;
  double duration_ = 0;
  clip::ClipPtr own_sound_; // null for a video without sound
  std::unique_ptr<NewTempFile> temp_audio_file_;
  MediaPath temp_audio_;
  bool remove_temp_audio_ = false;
  std::optional<clip::Loudness> reached_;
  KeptStreams kept_;
};

} // namespace

JobResult replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                            const OutputTarget &target, const ReplaceOptions &options) {
  ReplaceJob job(audio_paths, options);
  JobResult result = job.run(video_path, target, options.mode, options.keep_dates);
  if (result.written)
    result.log_text += left_out_warning(job.left_out());
  if (!result.written || !job.reached())
    return result;
  result.log_text += loudness_warning(*job.reached(), options.sound.loudness_lufs);
  if (options.sound.loudness_lufs && options.measure_loudness) {
    result.loudness = loudness_if_readable(*result.written);
    if (result.loudness)
      result.loudness->target_met = job.reached()->target_met;
  }
  return result;
}

} // namespace avbatch
