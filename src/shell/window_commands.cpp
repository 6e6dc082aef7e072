// The window's three commands: each makes sure the FFmpeg tool is there,
// reads the lists and settings once, plans one job per video and starts the
// batch. A command pressed while the tool is searched for goes on when the
// search ends; the window answers meanwhile.

#include "batch/command_plans.h"
#include "batch/pair_table.h"
#include "batch/replace_preview.h"
#include "batch/settings.h"
#include "media_ops/extract_audio.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/setting_ranges.h"
#include "shell/input_list_panel.h"
#include "shell/main_window.h"

#include "media_ops/setting_ranges.h"

#include "media_ops/extract_audio.h"
#include "shell/pairing_preview.h"
#include "shell/progress_log_panel.h"
#include "shell/tool_search.h"

#include <QCheckBox>
#include <QLabel>
#include <QSet>

namespace avbatch {

namespace {

const QString NO_VIDEOS = QStringLiteral("请先添加视频文件。");
const QString NO_AUDIOS = QStringLiteral("请添加至少一个音频文件。");

} // namespace

void MainWindow::search_tool() {
  tool_search_->start();
}

bool MainWindow::tool_search_running() const {
  return tool_search_->running();
}

void MainWindow::ensure_ffmpeg(std::function<void()> then) {
  tool_search_->when_done([this, then = std::move(then)](bool located) {
    if (located) {
      // What the search had to say of the tool it chose heads the log.
      progress_->set_lead_note(ffmpeg_search_notice());
      then();
    } else
      seam_->show_error(this, QString::fromUtf8(MISSING_FFMPEG_TITLE), missing_ffmpeg_message());
  });
}

QList<MediaPath> MainWindow::collect_listed_videos(const WindowSettings &s,
                                                   OutputSubfolders &tree) const {
  if (!s.keep_tree)
    return collect_videos(videos_->rows(), s.out_dir);
  return collect_videos(videos_->rows(), videos_->row_subfolders(), s.out_dir, tree);
}

QList<MediaPath> MainWindow::videos_for_command(const WindowSettings &s, OutputSubfolders &tree) {
  QList<MediaPath> videos = collect_listed_videos(s, tree);
  if (videos.isEmpty())
    seam_->show_warning(this, QStringLiteral("提示"), NO_VIDEOS);
  return videos;
}

void MainWindow::extract() {
  ensure_ffmpeg([this] {
    const WindowSettings s = settings();
    // A setting every job would fail on, or that the encoder would quietly
    // change, is named before anything starts.
    const ExtractSettings e = s.extract();
    QString problem;
    if (format_takes_sample_rate(e.format) && !SAMPLE_RATE_HZ_RANGE.contains(e.sample_rate))
      problem = QStringLiteral("采样率Hz“%1”无法使用：应为 %2 到 %3 之间的整数。")
                    .arg(e.sample_rate)
                    .arg(SAMPLE_RATE_HZ_RANGE.min)
                    .arg(SAMPLE_RATE_HZ_RANGE.max);
    else if (e.format == AudioFormat::Mp3)
      if (const std::optional<QString> bad = mp3_bitrate_problem(e.bitrate, e.sample_rate))
        problem = QStringLiteral("比特率“%1”无法使用：%2。").arg(e.bitrate.trimmed(), *bad);
    if (!problem.isEmpty()) {
      seam_->show_warning(this, QStringLiteral("提示"), problem);
      return;
    }
    OutputSubfolders tree;
    const QList<MediaPath> videos = videos_for_command(s, tree);
    if (!videos.isEmpty())
      run_batch(jobs_of(plan_extract_command(videos, s.extract(), DiskCheck::Look, tree)));
  });
}

void MainWindow::make_silent_copies() {
  ensure_ffmpeg([this] {
    const WindowSettings s = settings();
    OutputSubfolders tree;
    const QList<MediaPath> videos = videos_for_command(s, tree);
    if (!videos.isEmpty())
      run_batch(jobs_of(plan_mute_command(videos, s.mute(), DiskCheck::Look, tree)));
  });
}

void MainWindow::normalize_loudness() {
  ensure_ffmpeg([this] {
    const WindowSettings s = settings();
    OutputSubfolders tree;
    const QList<MediaPath> videos = videos_for_command(s, tree);
    if (!videos.isEmpty())
      run_batch(jobs_of(plan_normalize_command(videos, s.normalize(), DiskCheck::Look, tree)));
  });
}

std::pair<QList<MediaPath>, QList<MediaPath>> MainWindow::replace_inputs(const WindowSettings &s,
                                                                         OutputSubfolders &tree) {
  const QList<MediaPath> videos = videos_for_command(s, tree);
  if (videos.isEmpty())
    return {};
  const QList<MediaPath> audios = collect_audios(audios_->rows(), s.out_dir);
  if (audios.isEmpty() && !s.table) {
    seam_->show_warning(this, QStringLiteral("提示"), NO_AUDIOS);
    return {};
  }
  return {videos, audios};
}

namespace {

// What the window says of the videos pairing by name or by table left out.
QString unpaired_note(PairingRule rule, qsizetype count) {
  if (rule == PairingRule::Table)
    return QStringLiteral("配对表中没有列出 %1 个视频：未配对，不处理。").arg(count);
  return QStringLiteral("按文件名配对：%1 个视频没有同名的音频文件，未配对，不处理。").arg(count);
}

// Nothing to do: no video found its audio file.
QString nothing_paired(PairingRule rule) {
  if (rule == PairingRule::Table)
    return QStringLiteral("配对表中没有列出视频列表中的任何视频，没有可处理的配对。");
  return QStringLiteral("没有一个视频找到同名的音频文件（按文件名配对），没有可处理的配对。");
}

} // namespace

void MainWindow::replace_audio() {
  ensure_ffmpeg([this] {
    const WindowSettings s = settings();
    OutputSubfolders tree;
    const auto [videos, audios] = replace_inputs(s, tree);
    if (videos.isEmpty())
      return;
    const ReplaceSettings r = s.replace();
    const PairingRule rule = pairing_rule(r);
    const std::vector<PlannedJob> plan =
        plan_replace_command(videos, audios, r, pairing_rng(), DiskCheck::Look, tree);
    if (rule != PairingRule::Table && rule != PairingRule::ByName) {
      run_batch(jobs_of(plan));
      return;
    }
    if (plan.empty()) {
      seam_->show_warning(this, QStringLiteral("提示"), nothing_paired(rule));
      return;
    }
    const qsizetype unpaired = videos_left_out(videos, plan).size();
    if (run_batch(jobs_of(plan)) && unpaired > 0)
      progress_->append_note(unpaired_note(rule, unpaired));
  });
}

// Plans as replace_audio does, without the tool: planning needs none, and
// the tool is looked for when the plan is started.
void MainWindow::preview_pairing() {
  const WindowSettings s = settings();
  OutputSubfolders tree;
  const QList<MediaPath> videos = collect_listed_videos(s, tree);
  if (videos.isEmpty()) {
    seam_->show_warning(this, QStringLiteral("提示"), NO_VIDEOS);
    return;
  }
  const QList<MediaPath> audios = collect_audios(audios_->rows(), s.out_dir);
  if (audios.isEmpty() && !s.table) {
    seam_->show_warning(this, QStringLiteral("提示"), NO_AUDIOS);
    return;
  }
  if (pairing_preview_)
    pairing_preview_->close(); // one preview at a time: the newest plan
  PairingPreviewSource source{int(videos.size()), int(audios.size()), s.random, s.cyclic,
                              s.by_name};
  if (s.table) {
    QSet<MediaPath> listed;
    for (const TablePair &row : s.table->pairs)
      listed.insert(row.audio);
    source.audios = int(listed.size());
    source.table = s.table->file.name();
  }
  auto *dialog = new PairingPreview(
      preview_replace_command(videos, audios, s.replace(), pairing_rng(), DiskCheck::Look, tree),
      source, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The plan is copied: the dialog is gone when a search for the tool ends.
  connect(dialog, &PairingPreview::start_requested, this, [this, dialog] {
    ensure_ffmpeg([this, jobs = dialog->jobs()] { run_batch(jobs_of(jobs)); });
  });
  pairing_preview_ = dialog;
  // Not modal: the window stays usable while the plan is looked at.
  dialog->show();
}

void MainWindow::import_pair_table() {
  const QStringList chosen = seam_->choose_files(
      this, QStringLiteral("导入配对表"),
      {QStringLiteral("配对表 (*.csv *.tsv *.txt)"), QStringLiteral("所有文件 (*.*)")});
  if (chosen.isEmpty())
    return;
  const ReadPairTable read = read_pair_table(MediaPath(chosen.first()));
  if (!read.error.isEmpty()) {
    seam_->show_warning(this, QStringLiteral("提示"), read.error);
    return;
  }
  // The lists show what the table pairs; a file listed twice is one row.
  QList<MediaPath> videos, audios;
  QSet<MediaPath> seen;
  for (const TablePair &row : read.table.pairs) {
    if (!seen.contains(row.video))
      videos << row.video;
    if (!seen.contains(row.audio))
      audios << row.audio;
    seen << row.video << row.audio;
  }
  videos_->add_paths(videos);
  audios_->add_paths(audios);
  // Unticked before the table is taken: a box ticked later ends it.
  for (QCheckBox *box : {loop_check_, random_check_, name_check_})
    box->setChecked(false);
  pair_table_ = read.table;
  const QString name = read.table.file.name();
  pair_table_label_->setText(
      QStringLiteral("配对表：%1（%2 对）").arg(name).arg(read.table.pairs.size()));
  pair_table_label_->setToolTip(read.table.file.text());
  pair_table_label_->show();
  progress_->append_note(QStringLiteral("已导入配对表 %1：%2 对。“开始替换/添加”按此表配对；"
                                        "勾选任一配对方式，或在音频列表的右键菜单中选"
                                        "“不再使用配对表”，即恢复原来的配对。")
                             .arg(name)
                             .arg(read.table.pairs.size()));
}

void MainWindow::drop_pair_table() {
  if (!pair_table_)
    return;
  pair_table_.reset();
  pair_table_label_->hide();
  pair_table_label_->clear();
}

} // namespace avbatch
