#include "media_ops/mute_video.h"

#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_ops/ffmpeg_output.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"
#include "media_ops/tool_texts.h"

namespace avbatch {

QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat) {
  if (compat)
    return {tool,   "-y", "-i",       video,     "-c:v", "libx264",   "-preset",    "medium",
            "-crf", "18", "-pix_fmt", "yuv420p", "-an",  "-movflags", "+faststart", out};
  return {tool, "-y", "-i", video, "-c:v", "copy", "-an", "-movflags", "+faststart", out};
}

QString mute_video_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &mode,
                       OutputClaims *claims) {
  safe_mkdir(out_dir);
  const MediaPath out_path = build_out_video_path(video_path, out_dir, QStringLiteral("_mute"),
                                                  QStringLiteral(".mp4"), claims);
  const QString tool = ffmpeg_tool_path();
  const bool compat = is_compat_mode(mode);

  TempOutput temp(out_path, claims);
  const RunResult run =
      _run_subprocess(mute_video_command(tool, video_path.text(), temp.path().text(), compat));
  if (run.exit_status == 0) {
    const MediaPath written = temp.commit();
    return (compat ? QStringLiteral("静音完成（兼容重编码）：")
                   : QStringLiteral("静音完成（优先保真）：")) +
           written.name();
  }
  const QString first_line = (compat ? QStringLiteral("静音失败（兼容重编码出错）：")
                                     : QStringLiteral("静音失败（优先保真 copy 出错）：")) +
                             video_path.name();
  return tool_failure_text(first_line, run.stderr_text, compat);
}

} // namespace avbatch
