#pragma once

#include "batch/batch_runner.h"
#include "batch/job.h"
#include "batch/msg_queue.h"
#include "batch/planning.h"
#include "media_files/media_path.h"
#include "media_ops/finished_result.h"
#include "shell/ui_seam.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace avbatch {

// The window title: the program's name, two spaces, the maker's address.
extern const QString APP_TITLE;

// Colours of the window's look.
inline constexpr const char *BG = "#EAF4FF";
inline constexpr const char *FG = "#0F3554";
inline constexpr const char *ACCENT = "#4C93FF";
inline constexpr const char *CARD = "#F7FAFF";

// The one main window with its settings, input lists, commands and the state
// of the running batch. Everything here lives on the window's thread; worker
// threads reach it only through msg_queue.
class App : public QObject {
  Q_OBJECT
public:
  explicit App(bool use_dnd, std::unique_ptr<UiSeam> seam = std::make_unique<QtUiSeam>());
  ~App() override;

  // Shows the window and runs the event loop until it is closed.
  int run();

  // --- settings, read and written through the widgets that hold them ---
  QString out_dir_var() const;
  void set_out_dir_var(const QString &v);
  QString extract_fmt() const;
  QString extract_bitrate() const;
  QString extract_samplerate() const;
  QString fade_out_var() const;
  bool loop_assign_var() const;
  bool random_assign_var() const;
  bool auto_open_var() const;
  bool skip_finished_var() const;
  QString video_out_mode() const;
  QString status() const;

  // --- output folder ---
  void _choose_out_dir();
  void _open_out_dir();

  // --- input lists ---
  // Sets the output folder text to the suggestion for the first of `paths`.
  void _auto_set_out_dir_from_paths(const QStringList &paths);
  void _add_files(QListWidget *list);
  void _add_folder(QListWidget *list);
  void _add_audios();
  void _add_audio_folder();
  void _clear_list(QListWidget *list);
  // Removes the selected rows of a list (the files stay where they are).
  void _remove_selected(QListWidget *list);
  // Shows the folder that holds a row's file; nothing when it is gone.
  void _open_row_folder(const QString &row);

  // --- drops; `items` are the dropped entries (paths or file URLs) ---
  void drop_to_listbox(const QStringList &items, QListWidget *list,
                       const std::function<bool(const MediaPath &)> &filt);
  void _drop_audios(const QStringList &items);
  void drop_out_dir(const QStringList &items);

  // --- commands ---
  // True when the FFmpeg tool is located (searching again while it is not);
  // otherwise shows the missing-tool message and gives false.
  bool _ensure_ffmpeg();
  // The video list's rows as existing videos, folders expanded, repeats gone.
  QList<MediaPath> _collect_videos() const;
  void on_extract();
  void on_mute_from_main();
  void on_replace();
  void on_stop();
  // "预览配对…": the plan of "开始替换/添加" for the current lists and
  // settings in a dialog of its own (preview_command.cpp), from which
  // "按此计划开始" runs exactly the jobs it shows.
  void on_preview_pairing();

  // Starts a batch of `total` jobs (the length of `jobs`) on up to `workers`
  // threads and returns at once. Refused, with a notice, while an earlier
  // batch still has live workers: one batch's counters, log and final status
  // are never mixed with another's. Returns whether the batch started.
  bool _run_batch(std::vector<Job> jobs, int total);

  // The message pump: drains msg_queue, then re-arms itself in 120 ms.
  void _poll_msgs();

  // F1: the box with the program's name, version and the FFmpeg tool in use.
  void _show_about();

  // Whether a batch has workers that have not yet reported their end.
  bool batch_running() const { return _workers_left > 0; }

  // --- widgets (held for the commands and for tests) ---
  QWidget *root = nullptr;
  QLineEdit *out_dir_entry = nullptr;
  QListWidget *vlist_main = nullptr;
  QComboBox *extract_fmt_cb = nullptr;
  QLineEdit *extract_bitrate_entry = nullptr;
  QLineEdit *extract_samplerate_entry = nullptr;
  QPushButton *extract_btn = nullptr;
  QPushButton *mute_btn = nullptr;
  QComboBox *video_mode_cb = nullptr;
  QListWidget *audio_box = nullptr;
  QLineEdit *fade_out_entry = nullptr;
  QCheckBox *cb_loop = nullptr;
  QCheckBox *cb_random = nullptr;
  QCheckBox *cb_auto_open = nullptr;
  QCheckBox *cb_skip_finished = nullptr;
  QPushButton *replace_btn = nullptr;
  QPushButton *stop_btn = nullptr;
  QProgressBar *pbar = nullptr;
  QLabel *status_label = nullptr;
  QPlainTextEdit *log = nullptr;
  QLabel *dnd_hint = nullptr;
  QWidget *extract_spacer = nullptr; // the stretching column of the extraction row
  QPushButton *browse_btn = nullptr;
  QPushButton *open_dir_btn = nullptr;
  QPushButton *add_files_btn = nullptr;
  QPushButton *add_folder_btn = nullptr;
  QPushButton *clear_btn = nullptr;
  QPushButton *add_audios_btn = nullptr;
  QPushButton *add_audio_folder_btn = nullptr;
  QPushButton *clear_audio_btn = nullptr;
  QPushButton *preview_btn = nullptr;
  // The pairing preview while it is open.
  QPointer<QWidget> pairing_preview;

  int workers = DEFAULT_WORKERS;

private:
  void _init_style();
  void _build_ui();
  QListWidget *_build_file_list(QBoxLayout *parent, const QString &hint);
  void _wire_dnd();
  // Additions beside the window's rows, each in a file of its own.
  void _add_tooltips();      // tooltips.cpp
  void _wire_list_editing(); // list_editing.cpp: removing rows, the rows' menu
  void _wire_log_menu();     // log_menu.cpp
  void _wire_keys();         // keys.cpp: Ctrl+O, Ctrl+Shift+O, F1
  void _finish_batch();
  QList<MediaPath> _videos_for_command();
  void _start_batch(std::vector<Job> jobs);
  // The plan's jobs, each first looking for its finished result when
  // "跳过已完成" is ticked.
  std::vector<Job> _jobs_of(std::vector<PlannedJob> plan, ResultKind kind) const;

  bool use_dnd_;
  std::unique_ptr<UiSeam> seam_;

  std::shared_ptr<StopEvent> _stop_event;
  std::shared_ptr<MsgQueue> msg_queue;
  int _progress_count = 0;
  int _batch_total = 0; // the progress bar's maximum for this batch
  int _workers_left = 0;
  bool _auto_open_pending = false;
};

// Click-to-open for read-only comboboxes: a press anywhere on the box opens
// its list at the next idle moment unless it is already shown. The press
// itself still reaches the combobox.
void bind_combobox_click_to_post(QComboBox *cb);
// Whether the combobox's drop-down list is shown now; false on any doubt.
bool _combobox_is_posted(QComboBox *cb);

} // namespace avbatch
