#pragma once

#include "batch/batch.h"
#include "batch/job.h"
#include "media_files/media_path.h"
#include "shell/ui_seam.h"

#include <QObject>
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
// threads reach it only through the signals of its Batch.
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

  // Starts a batch of `jobs` on up to `workers` threads and returns at once.
  // Refused, with a notice, while an earlier batch still has live workers:
  // one batch's counters, log and final status are never mixed with
  // another's. Returns whether the batch started.
  bool _run_batch(std::vector<Job> jobs);

  // F1: the box with the program's name, version and the FFmpeg tool in use.
  void _show_about();

  // Whether a batch has workers that have not yet reported their end.
  bool batch_running() const { return batch_->is_running(); }
  // The batch the commands start, for whoever wants its reports too.
  const Batch &batch() const { return *batch_; }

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
  void _show_finished_job(const FinishedJob &job);
  // Appends the log lines gathered since the last call in one go.
  void _flush_log();
  void _finish_batch(bool stopped);
  QList<MediaPath> _videos_for_command();

  bool use_dnd_;
  std::unique_ptr<UiSeam> seam_;

  Batch *batch_ = nullptr;
  // Log lines of finished jobs not yet in the log: a burst of results
  // reaches the log as one insertion, so a long batch never stalls the
  // window.
  QString pending_log_;
  bool _auto_open_pending = false;
};

// Click-to-open for read-only comboboxes: a press anywhere on the box opens
// its list at the next idle moment unless it is already shown. The press
// itself still reaches the combobox.
void bind_combobox_click_to_post(QComboBox *cb);
// Whether the combobox's drop-down list is shown now; false on any doubt.
bool _combobox_is_posted(QComboBox *cb);

} // namespace avbatch
