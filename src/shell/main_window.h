#pragma once

// The one main window: the output row, the video list, the extraction and
// video mode rows, the audio list, the replacement row and the progress
// area, top to bottom, each made by its own create function. Everything here
// lives on the window's thread; worker threads reach it only through the
// signals of its Batch.

#include "batch/batch.h"
#include "batch/job.h"
#include "batch/pair_table.h"
#include "media_ops/sound_options.h"
#include "shell/ui_seam.h"
#include "shell/window_settings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace avbatch {

class InputListPanel;
class OutputRow;
class PairingPreview;
class ProgressLogPanel;
class ToolSearch;

class MainWindow : public QWidget {
  Q_OBJECT
public:
  // `use_dnd`: the lists and the output folder take drops from the desktop.
  explicit MainWindow(bool use_dnd, std::unique_ptr<UiSeam> seam = std::make_unique<QtUiSeam>());
  ~MainWindow() override;

  // Shows the window and runs the event loop until it is closed.
  int run();

  // The settings as the fields hold them now, read into typed values (a
  // sample rate or fade-out that is not a number as its default), with the
  // sound options of the "声音选项…" dialog as the window remembers them
  // between runs. A command reads them once, when it runs.
  WindowSettings settings() const;

  // The three commands and Stop. Each command makes sure the FFmpeg tool is
  // there (waiting, with the window answering, for a search that runs),
  // reads the lists and settings once, plans one job per video and starts
  // the batch; a missing tool or input is told in a box instead.
  void extract();
  void make_silent_copies();
  // "统一响度": every video's sound brought to the sound options' loudness
  // (-14 LUFS when it is off).
  void normalize_loudness();
  void replace_audio();
  void stop();
  // "预览配对…": the plan of "开始替换/添加" for the current lists and
  // settings in a dialog of its own, from which "按此计划开始" runs exactly
  // the jobs it shows. One preview at a time: a new one replaces the last.
  void preview_pairing();
  // "导入配对表…" (the audio list's menu): a pairing table chosen and read
  // whole; a bad row is told in a box and changes nothing. Otherwise its
  // videos and audio files join the lists, the three pairing boxes are
  // unticked, and "开始替换/添加" pairs by the table until a box is ticked
  // or "不再使用配对表" is chosen.
  void import_pair_table();
  void drop_pair_table();

  // Looks for the FFmpeg tool off the window's thread, as the program does
  // at start-up. Nothing is shown when none is found: a command says so when
  // it needs the tool.
  void search_tool();
  // Whether a search for the tool runs (this one or a command's).
  bool tool_search_running() const;
  // Runs `then` once the FFmpeg tool is located: at once when it is;
  // otherwise after a search off the window's thread (the one running, or a
  // new one), the window answering meanwhile. When none is found, the
  // missing-tool message is shown instead.
  void ensure_ffmpeg(std::function<void()> then);

  // Starts a batch of `jobs` on up to worker_limit() threads and returns at
  // once. Refused, with a notice, while an earlier batch still has live
  // workers: one batch's counters, log and final status are never mixed with
  // another's. Returns whether the batch started.
  bool run_batch(std::vector<Job> jobs);
  // Whether a batch has workers that have not yet reported their end.
  bool batch_running() const { return batch_->is_running(); }
  // The batch the commands start, for whoever wants its reports too.
  const Batch &batch() const { return *batch_; }
  int worker_limit() const { return batch_->worker_limit(); }
  void set_worker_limit(int workers) { batch_->set_worker_limit(workers); }

  // "打开目录", as the output row's button.
  void open_out_dir();
  // F1: the box with the program's name, version and the FFmpeg tool in use.
  void show_about();
  // "声音选项…": opens the sound options dialog over the window; its values
  // are taken and remembered when it is accepted.
  void edit_sound_options();

private:
  void create_output_row();
  void create_video_list();
  QWidget *create_extract_row();
  QWidget *create_video_mode_row();
  QWidget *create_audio_heading_row();
  void create_audio_list();
  QWidget *create_replace_row();
  void create_progress_area();
  QWidget *create_dnd_hint();
  void lay_out_rows();
  void take_drops();
  void create_shortcuts();
  // The bitrate and sample rate fields greyed, with the reason in their
  // tips, where the chosen format does not use them.
  void grey_unused_extract_fields();

  // The first steps of every command: the tool must be there, and at least
  // one video; otherwise the user is told and nothing is returned. With
  // "保持子文件夹结构", `tree` gets each video's subfolder from its row.
  QList<MediaPath> videos_for_command(const WindowSettings &s, OutputSubfolders &tree);
  // The video list's rows as videos, with their subfolders in `tree` when
  // the settings keep the tree.
  QList<MediaPath> collect_listed_videos(const WindowSettings &s, OutputSubfolders &tree) const;
  // The replacement's videos and audio files; empty lists after a warning
  // (a pairing table names its own audio files: the audio list may be
  // empty then). The videos' subfolders go to `tree` as above.
  std::pair<QList<MediaPath>, QList<MediaPath>> replace_inputs(const WindowSettings &s,
                                                               OutputSubfolders &tree);
  // The box ticked for a pairing: the other rule no longer applies.
  void create_pairing_exclusion();
  // The batch has ended: the status, the counts, one desktop notice when
  // the window is not the active one, the folder opened when asked for.
  void finish_batch(const BatchCounts &counts, bool stopped);

  bool use_dnd_;
  std::unique_ptr<UiSeam> seam_;
  Batch *batch_ = nullptr;
  ToolSearch *tool_search_ = nullptr;
  // The choice to open the folder, as it was when the batch started.
  bool open_when_done_ = false;
  // The output folder when the running batch started.
  QString batch_folder_;

  OutputRow *output_row_ = nullptr;
  InputListPanel *videos_ = nullptr;
  InputListPanel *audios_ = nullptr;
  ProgressLogPanel *progress_ = nullptr;
  QWidget *extract_row_ = nullptr;
  QWidget *video_mode_row_ = nullptr;
  QWidget *audio_heading_row_ = nullptr;
  QWidget *replace_row_ = nullptr;
  QComboBox *format_combo_ = nullptr;
  QCheckBox *all_tracks_check_ = nullptr;
  QLineEdit *bitrate_edit_ = nullptr;
  QLineEdit *sample_rate_edit_ = nullptr;
  QComboBox *video_mode_combo_ = nullptr;
  QLineEdit *fade_out_edit_ = nullptr;
  QCheckBox *loop_check_ = nullptr;
  QCheckBox *random_check_ = nullptr;
  QCheckBox *name_check_ = nullptr;
  // The pairing table in use, and its name beside the pairing boxes.
  std::optional<PairTable> pair_table_;
  QLabel *pair_table_label_ = nullptr;
  QCheckBox *add_track_check_ = nullptr;
  SoundOptions sound_options_;
  // The pairing preview while it is open.
  QPointer<PairingPreview> pairing_preview_;
};

} // namespace avbatch
