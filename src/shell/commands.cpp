// The three commands: each makes sure the FFmpeg tool is there, reads the
// lists and settings once, plans one job per video and starts the batch.

#include "batch/command_plans.h"
#include "batch/settings.h"
#include "media_ops/ffmpeg_tool.h"
#include "shell/app.h"

#include <QListWidget>

namespace avbatch {

namespace {

QStringList rows(const QListWidget *list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i)
    texts << list->item(i)->text();
  return texts;
}

const QString NO_VIDEOS = QStringLiteral("请先添加视频文件。");

} // namespace

bool App::_ensure_ffmpeg() {
  if (ensure_ffmpeg_located())
    return true;
  seam_->show_error(root, QString::fromUtf8(MISSING_FFMPEG_TITLE), missing_ffmpeg_message());
  return false;
}

QList<MediaPath> App::_collect_videos() const {
  return collect_videos(rows(vlist_main), read_out_dir(out_dir_var()));
}

// The first steps of every command: the tool must be there, and at least one
// video; otherwise the user is told and nothing is returned.
QList<MediaPath> App::_videos_for_command() {
  if (!_ensure_ffmpeg())
    return {};
  QList<MediaPath> videos = _collect_videos();
  if (videos.isEmpty())
    seam_->show_warning(root, QStringLiteral("提示"), NO_VIDEOS);
  return videos;
}

void App::on_extract() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const ExtractSettings settings{out_dir_var(), read_audio_format(extract_fmt()), extract_bitrate(),
                                 extract_samplerate()};
  _run_batch(jobs_of(plan_extract_command(videos, settings)));
}

void App::on_mute_from_main() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  _run_batch(
      jobs_of(plan_mute_command(videos, {out_dir_var(), read_video_mode(video_out_mode())})));
}

void App::on_replace() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const QList<MediaPath> audios = collect_audios(rows(audio_box), read_out_dir(out_dir_var()));
  if (audios.isEmpty()) {
    seam_->show_warning(root, QStringLiteral("提示"), QStringLiteral("请添加至少一个音频文件。"));
    return;
  }
  const ReplaceSettings settings{out_dir_var(), fade_out_var(), read_video_mode(video_out_mode()),
                                 random_assign_var(), loop_assign_var()};
  _run_batch(jobs_of(plan_replace_command(videos, audios, settings, pairing_rng())));
}

} // namespace avbatch
