#include "media_ops/replace_audio.h"

#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_files/pending_files.h"
#include "media_ops/audio_bed.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/encode.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/ffmpeg_output.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"
#include "media_ops/tool_texts.h"

#include <QFile>
#include <QUuid>

namespace avbatch {

namespace {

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

// Assembles the audio for a video of `duration` seconds and encodes it to
// `temp_audio`. The clips are released on every way out.
void write_audio_bed(const QList<MediaPath> &audio_paths, double duration,
                     std::optional<double> fade_out_sec, const MediaPath &temp_audio) {
  clip::ClipPtr bed = _concat_or_loop_audios(audio_paths, duration);
  if (fade_out_sec && *fade_out_sec > 0 && duration > *fade_out_sec)
    bed = clip::fade_out(bed, *fade_out_sec);
  clip::EncodeOptions options;
  options.codec = QStringLiteral("aac");
  options.bitrate = QStringLiteral("192k");
  options.sample_rate = 44100;
  clip::encode(bed, temp_audio.qt_text(), options);
}

} // namespace

QStringList replace_audio_command(const QString &tool, const QString &video, const QString &audio,
                                  const QString &out, bool compat) {
  QStringList cmd{tool, "-y", "-i", video, "-i", audio, "-map", "0:v:0", "-map", "1:a:0", "-c:v"};
  if (compat)
    cmd << "libx264"
        << "-preset"
        << "medium"
        << "-crf"
        << "18"
        << "-pix_fmt"
        << "yuv420p";
  else
    cmd << "copy";
  cmd << "-c:a"
      << "aac"
      << "-shortest"
      << "-movflags"
      << "+faststart" << out;
  return cmd;
}

MediaPath _temp_audio_path(const MediaPath &video_path, const MediaPath &out_dir) {
  const QString digits = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
  return out_dir.joined(video_path.stem() + QStringLiteral("_tmp_audio_") + digits +
                        QStringLiteral(".m4a"));
}

QString replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                          const MediaPath &out_dir, std::optional<double> fade_out_sec,
                          const QString &mode, OutputClaims *claims) {
  safe_mkdir(out_dir);
  const MediaPath out_path = build_out_video_path(
      video_path, out_dir, QStringLiteral("_replace_audio"), QStringLiteral(".mp4"), claims);
  const MediaPath temp_audio = _temp_audio_path(video_path, out_dir);
  // Only if the program ends while this job runs; otherwise the rules
  // below decide what becomes of the temporary audio.
  const PendingFile pending_audio(temp_audio.qt_text());

  {
    // The video is only read for its length; it is released before the
    // tool runs.
    const clip::VideoClip video = clip::open_video(video_path.qt_text());
    const double duration = video.duration().value_or(0.0);
    if (!(duration > 0))
      return QStringLiteral("跳过（时长异常）：") + video_path.name();
    write_audio_bed(audio_paths, duration, fade_out_sec, temp_audio);
  }

  const QString tool = ffmpeg_tool_path();
  const bool compat = is_compat_mode(mode);

  const RemoveOnExit cleanup(temp_audio, compat);
  TempOutput temp_out(out_path, claims);
  const RunResult run = _run_subprocess(replace_audio_command(
      tool, video_path.text(), temp_audio.text(), temp_out.path().text(), compat));
  if (run.exit_status == 0) {
    if (!compat)
      remove_quietly(temp_audio);
    const MediaPath written = temp_out.commit();
    return (compat ? QStringLiteral("替换完成（兼容重编码）：")
                   : QStringLiteral("替换完成（优先保真）：")) +
           written.name();
  }
  // After a failed run in fidelity mode the temporary audio file is kept.
  const QString first_line = (compat ? QStringLiteral("替换失败（兼容重编码出错）：")
                                     : QStringLiteral("替换失败（优先保真 mux 出错）：")) +
                             video_path.name();
  return tool_failure_text(first_line, run.stderr_text, compat);
}

} // namespace avbatch
