// The window's three commands: each makes sure the FFmpeg tool is there,
// reads the lists and settings once, plans one job per video and starts the
// batch.

#include "batch/command_plans.h"
#include "batch/settings.h"
#include "media_ops/ffmpeg_tool.h"
#include "shell/input_list_panel.h"
#include "shell/main_window.h"

namespace avbatch {

namespace {

const QString NO_VIDEOS = QStringLiteral("请先添加视频文件。");

} // namespace

bool MainWindow::ensure_ffmpeg() {
  if (ensure_ffmpeg_located())
    return true;
  seam_->show_error(this, QString::fromUtf8(MISSING_FFMPEG_TITLE), missing_ffmpeg_message());
  return false;
}

QList<MediaPath> MainWindow::videos_for_command() {
  if (!ensure_ffmpeg())
    return {};
  QList<MediaPath> videos = collect_videos(videos_->rows(), read_out_dir(out_dir_text()));
  if (videos.isEmpty())
    seam_->show_warning(this, QStringLiteral("提示"), NO_VIDEOS);
  return videos;
}

void MainWindow::extract() {
  const QList<MediaPath> videos = videos_for_command();
  if (videos.isEmpty())
    return;
  const ExtractSettings settings{out_dir_text(), read_audio_format(format_text()), bitrate_text(),
                                 sample_rate_text(), sound_options_.loudness_lufs};
  run_batch(jobs_of(plan_extract_command(videos, settings)));
}

void MainWindow::make_silent_copies() {
  const QList<MediaPath> videos = videos_for_command();
  if (videos.isEmpty())
    return;
  run_batch(
      jobs_of(plan_mute_command(videos, {out_dir_text(), read_video_mode(video_mode_text())})));
}

void MainWindow::replace_audio() {
  const QList<MediaPath> videos = videos_for_command();
  if (videos.isEmpty())
    return;
  const QList<MediaPath> audios = collect_audios(audios_->rows(), read_out_dir(out_dir_text()));
  if (audios.isEmpty()) {
    seam_->show_warning(this, QStringLiteral("提示"), QStringLiteral("请添加至少一个音频文件。"));
    return;
  }
  const ReplaceSettings settings{
      out_dir_text(),      fade_out_text(),     read_video_mode(video_mode_text()),
      random_assignment(), cyclic_assignment(), sound_options_};
  run_batch(jobs_of(plan_replace_command(videos, audios, settings, pairing_rng())));
}

} // namespace avbatch
