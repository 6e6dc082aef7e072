// The three commands: each makes sure the FFmpeg tool is there, reads the
// lists and settings once, plans one job per video and starts the batch.

#include "batch/pairing.h"
#include "batch/planning.h"
#include "batch/settings.h"
#include "media_files/extensions.h"
#include "media_files/natural_order.h"
#include "media_files/path_intake.h"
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
  return norm_list(rows(vlist_main), is_video);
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

void App::_start_batch(std::vector<Job> jobs) {
  const int total = static_cast<int>(jobs.size());
  _run_batch(std::move(jobs), total);
}

void App::on_extract() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const MediaPath out_dir = read_out_dir(out_dir_var());
  const QString fmt = read_extract_fmt(extract_fmt());
  const QString bitrate = extract_bitrate().trimmed();
  const int samplerate = read_samplerate(extract_samplerate());
  _start_batch(jobs_of(plan_extract_jobs(videos, out_dir, fmt, bitrate, samplerate)));
}

void App::on_mute_from_main() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const MediaPath out_dir = read_out_dir(out_dir_var());
  const QString mode = read_video_mode(video_out_mode());
  _start_batch(jobs_of(plan_mute_jobs(videos, out_dir, mode)));
}

void App::on_replace() {
  QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  QList<MediaPath> audios = norm_list(rows(audio_box), is_audio);
  if (audios.isEmpty()) {
    seam_->show_warning(root, QStringLiteral("提示"), QStringLiteral("请添加至少一个音频文件。"));
    return;
  }
  const MediaPath out_dir = read_out_dir(out_dir_var());
  const double fade = read_fade_out(fade_out_var());
  const QString mode = read_video_mode(video_out_mode());
  videos = sorted_by_name(videos);
  audios = sorted_by_name(audios);
  const auto pairs = pair_videos_with_audios(videos, audios, random_assign_var(), loop_assign_var(),
                                             pairing_rng());
  _start_batch(jobs_of(plan_replace_jobs(pairs, out_dir, fade, mode)));
}

} // namespace avbatch
