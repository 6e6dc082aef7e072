// The three commands: each makes sure the FFmpeg tool is there, reads the
// lists and settings once, plans one job per video and starts the batch.

#include "batch/command_plans.h"
#include "batch/finished_skip.h"
#include "batch/replace_preview.h"
#include "batch/settings.h"
#include "media_ops/ffmpeg_tool.h"
#include "shell/app.h"
#include "shell/pairing_preview.h"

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
const QString NO_AUDIOS = QStringLiteral("请添加至少一个音频文件。");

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

void App::_start_batch(std::vector<Job> jobs) {
  const int total = static_cast<int>(jobs.size());
  _run_batch(std::move(jobs), total);
}

std::vector<Job> App::_jobs_of(std::vector<PlannedJob> plan, ResultKind kind) const {
  if (skip_finished_var())
    skip_finished_results(plan, kind, DiskCheck::Look);
  return jobs_of(plan);
}

void App::on_extract() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const ExtractSettings settings{out_dir_var(), extract_fmt(), extract_bitrate(),
                                 extract_samplerate()};
  _start_batch(_jobs_of(plan_extract_command(videos, settings), ResultKind::ExtractedAudio));
}

void App::on_mute_from_main() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  _start_batch(
      _jobs_of(plan_mute_command(videos, {out_dir_var(), read_video_mode(video_out_mode())}),
               ResultKind::SilentCopy));
}

void App::on_replace() {
  const QList<MediaPath> videos = _videos_for_command();
  if (videos.isEmpty())
    return;
  const QList<MediaPath> audios = collect_audios(rows(audio_box), read_out_dir(out_dir_var()));
  if (audios.isEmpty()) {
    seam_->show_warning(root, QStringLiteral("提示"), NO_AUDIOS);
    return;
  }
  const ReplaceSettings settings{out_dir_var(), fade_out_var(), read_video_mode(video_out_mode()),
                                 random_assign_var(), loop_assign_var()};
  _start_batch(_jobs_of(plan_replace_command(videos, audios, settings, pairing_rng()),
                        ResultKind::Replacement));
}

// Plans as on_replace does, without the tool: planning needs none, and the
// tool is looked for when the plan is started.
void App::on_preview_pairing() {
  const QList<MediaPath> videos = _collect_videos();
  if (videos.isEmpty()) {
    seam_->show_warning(root, QStringLiteral("提示"), NO_VIDEOS);
    return;
  }
  const QList<MediaPath> audios = collect_audios(rows(audio_box), read_out_dir(out_dir_var()));
  if (audios.isEmpty()) {
    seam_->show_warning(root, QStringLiteral("提示"), NO_AUDIOS);
    return;
  }
  const ReplaceSettings settings{out_dir_var(), fade_out_var(), read_video_mode(video_out_mode()),
                                 random_assign_var(), loop_assign_var()};
  if (pairing_preview)
    pairing_preview->close(); // one preview at a time: the newest plan
  auto *dialog = new PairingPreview(
      preview_replace_command(videos, audios, settings, pairing_rng()),
      {int(videos.size()), int(audios.size()), settings.random, settings.cyclic}, root);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &PairingPreview::start_requested, this, [this, dialog] {
    if (_ensure_ffmpeg())
      _start_batch(_jobs_of(dialog->jobs(), ResultKind::Replacement));
  });
  pairing_preview = dialog;
  // Not modal: the window stays usable while the plan is looked at.
  dialog->show();
}

} // namespace avbatch
