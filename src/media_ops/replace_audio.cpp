#include "media_ops/replace_audio.h"

#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_files/pending_files.h"
#include "media_ops/audio_bed.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/process_runner.h"
#include "media_ops/temp_output.h"
#include "media_ops/tool_outcome.h"
#include "media_ops/tool_texts.h"

#include <QFile>
#include <QUuid>

namespace avbatch {

namespace {

// The longest file name common file systems take, in bytes of UTF-8.
constexpr int max_name_bytes = 255;

QString failure_line(const MediaPath &video_path, bool compat) {
  return (compat ? QStringLiteral("替换失败（兼容重编码出错）：")
                 : QStringLiteral("替换失败（优先保真 mux 出错）：")) +
         video_path.name();
}

// Removes a file if it is there; any failure is ignored.
void remove_quietly(const MediaPath &p) {
  QFile::remove(p.qt_text());
}

// Removes the temporary audio file on every way out of the tool's run, when
// armed (compat mode).
class RemoveOnExit {
public:
  RemoveOnExit(const MediaPath &p, bool armed) : path_(p), armed_(armed) {}
  ~RemoveOnExit() {
    if (armed_)
      remove_quietly(path_);
  }
  RemoveOnExit(const RemoveOnExit &) = delete;
  RemoveOnExit &operator=(const RemoveOnExit &) = delete;

private:
  const MediaPath &path_;
  bool armed_;
};

} // namespace

QStringList replace_audio_command(const QString &tool, const QString &video, const QString &audio,
                                  const QString &out, bool compat,
                                  const QStringList &picture_args) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video) << tool_input_args(audio) << "-map"
      << "0:v:0"
      << "-map"
      << "1:a:0";
  cmd << video_codec_args(compat) << picture_args << "-c:a"
      << "aac"
      << "-shortest"
      << "-movflags"
      << "+faststart" << out;
  return cmd;
}

MediaPath _temp_audio_path(const MediaPath &video_path, const MediaPath &out_dir) {
  const QString digits = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
  const QString name =
      video_path.stem() + QStringLiteral("_tmp_audio_") + digits + QStringLiteral(".m4a");
  // A long stem would make the name too long for the file system (255 bytes)
  // although the output's own name fits: such a video gets a short name.
  if (name.toUtf8().size() <= max_name_bytes)
    return out_dir.joined(name);
  return out_dir.joined(QStringLiteral("avbatch_tmp_audio_") + digits + QStringLiteral(".m4a"));
}

// The clips are released on every way out.
void _write_audio_bed(const QList<MediaPath> &audio_paths, double duration,
                      std::optional<double> fade_out_sec, const MediaPath &temp_audio,
                      const QString &shown_path) {
  clip::ClipPtr bed = _concat_or_loop_audios(audio_paths, duration);
  if (fade_out_sec && *fade_out_sec > 0 && duration > *fade_out_sec)
    bed = clip::fade_out(bed, *fade_out_sec);
  clip::EncodeOptions options;
  options.codec = QStringLiteral("aac");
  options.bitrate = QStringLiteral("192k");
  options.sample_rate = 44100;
  options.shown_path = shown_path;
  clip::encode_in_place(bed, temp_audio.qt_text(), options);
}

QString replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                          const MediaPath &out_dir, std::optional<double> fade_out_sec,
                          const QString &mode, OutputClaims *claims) {
  safe_mkdir(out_dir);
  const MediaPath out_path = build_out_video_path(
      video_path, out_dir, QStringLiteral("_replace_audio"), QStringLiteral(".mp4"), claims);
  return replace_audio_one(video_path, audio_paths, borrowed_target(out_path, claims), fade_out_sec,
                           mode);
}

QString replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                          const OutputTarget &target, std::optional<double> fade_out_sec,
                          const QString &mode) {
  if (target.on_taken == OnTaken::Keep && output_name_taken(target.path))
    return skipped_taken_text(video_path, target.path);
  ensure_name_fits(target.path);
  const MediaPath out_dir = target.path.parent();
  safe_mkdir(out_dir);
  const bool compat = is_compat_mode(mode);
  // One look at the video gives its picture and its length. The video is
  // only read for these; it is released before the tool runs.
  clip::VideoInfo picture;
  double duration = 0;
  {
    const clip::VideoClip video = clip::open_video(video_path.qt_text());
    picture = video.picture();
    duration = video.duration().value_or(0.0);
  }
  // A picture that cannot be copied fails before any audio is made.
  if (!compat)
    if (const std::optional<QString> refusal = fidelity_refusal(picture))
      return tool_failure_text(failure_line(video_path, compat), *refusal, compat);
  if (!(duration > 0))
    return QStringLiteral("跳过（时长异常）：") + video_path.name();
  // Removed as pending only if the program ends while this job runs;
  // otherwise the rules below decide what becomes of the temporary audio.
  const NewTempFile temp_audio_file([&] { return _temp_audio_path(video_path, out_dir); });
  const MediaPath &temp_audio = temp_audio_file.path();
  _write_audio_bed(audio_paths, duration, fade_out_sec, temp_audio, target.path.qt_text());

  const QString tool = ffmpeg_tool_path();

  const RemoveOnExit cleanup(temp_audio, compat);
  TempOutput temp_out(target);
  const RunResult run = _run_subprocess(
      replace_audio_command(tool, tool_file_arg(video_path), tool_file_arg(temp_audio),
                            tool_file_arg(temp_out.path()), compat,
                            picture_adjust(picture, compat).args()),
      -1, temp_out.path().qt_text());
  // After a failed run in fidelity mode the temporary audio file is kept.
  if (const std::optional<QString> failure =
          video_tool_failure(run, temp_out, failure_line(video_path, compat), compat, true))
    return *failure;
  if (!compat)
    remove_quietly(temp_audio);
  const std::optional<MediaPath> written = temp_out.commit();
  if (!written)
    return skipped_taken_text(video_path, target.path);
  return (compat ? QStringLiteral("替换完成（兼容重编码）：")
                 : QStringLiteral("替换完成（优先保真）：")) +
         written->name();
}

} // namespace avbatch
