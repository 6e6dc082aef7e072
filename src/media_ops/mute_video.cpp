#include "media_ops/mute_video.h"

#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/process_runner.h"
#include "media_ops/temp_output.h"
#include "media_ops/tool_outcome.h"
#include "media_ops/tool_texts.h"

namespace avbatch {

namespace {

QString failure_line(const MediaPath &video_path, bool compat) {
  return (compat ? QStringLiteral("静音失败（兼容重编码出错）：")
                 : QStringLiteral("静音失败（优先保真 copy 出错）：")) +
         video_path.name();
}

} // namespace

QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat, const QStringList &picture_args) {
  QStringList cmd{tool, "-y"};
  cmd << tool_input_args(video);
  cmd << video_codec_args(compat) << picture_args << "-an"
      << "-movflags"
      << "+faststart" << out;
  return cmd;
}

QString mute_video_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &mode,
                       OutputClaims *claims) {
  safe_mkdir(out_dir);
  const MediaPath out_path = build_out_video_path(video_path, out_dir, QStringLiteral("_mute"),
                                                  QStringLiteral(".mp4"), claims);
  return mute_video_one(video_path, borrowed_target(out_path, claims), mode);
}

QString mute_video_one(const MediaPath &video_path, const OutputTarget &target,
                       const QString &mode) {
  if (target.on_taken == OnTaken::Keep && output_name_taken(target.path))
    return skipped_taken_text(video_path, target.path);
  ensure_name_fits(target.path);
  safe_mkdir(target.path.parent());
  const QString tool = ffmpeg_tool_path();
  const bool compat = is_compat_mode(mode);

  const clip::VideoInfo picture = picture_of(video_path);
  if (!compat)
    if (const std::optional<QString> refusal = fidelity_refusal(picture))
      return tool_failure_text(failure_line(video_path, compat), *refusal, compat);

  TempOutput temp(target);
  const RunResult run = _run_subprocess(mute_video_command(tool, tool_file_arg(video_path),
                                                           tool_file_arg(temp.path()), compat,
                                                           picture_adjust(picture, compat).args()),
                                        -1, temp.path().qt_text());
  if (const std::optional<QString> failure =
          video_tool_failure(run, temp, failure_line(video_path, compat), compat, false))
    return *failure;
  const std::optional<MediaPath> written = temp.commit();
  if (!written)
    return skipped_taken_text(video_path, target.path);
  return (compat ? QStringLiteral("静音完成（兼容重编码）：")
                 : QStringLiteral("静音完成（优先保真）：")) +
         written->name();
}

} // namespace avbatch
