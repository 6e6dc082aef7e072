#pragma once

// One of the window's two input lists (the videos, the audio files) with its
// row of buttons, its drop target, the Delete key and the rows' menu. Rows
// are only ever removed from the list: the files themselves are never
// touched.

#include "media_files/path_intake.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QWidget;

namespace avbatch {

class UiSeam;

// What makes one list what it is.
struct InputListSpec {
  QString list_name; // object names: of the list, then of its three buttons
  QString add_files_name;
  QString add_folder_name;
  QString clear_name;
  PathFilter accepts;  // the files the list takes (is_video, is_audio)
  QString files_title; // the choosers' titles
  QString folder_title;
  QStringList filters;    // the file chooser's filters
  QString add_files_text; // the buttons' texts
  QString add_folder_text;
  QString clear_text;
  int lines = 6;
  // Shown above the list in a card; empty: the list stands bare.
  QString hint;
  QString list_tip; // tooltips
  QString add_files_tip;
  QString add_folder_tip;
  QString clear_tip;
  // The count beside the list's heading: "<count_word> 30 个".
  QString count_word;
};

class InputListPanel : public QObject {
  Q_OBJECT
public:
  // Makes the list and its buttons; the window places list_area() and
  // button_row(). Choosers open over `dialog_parent`.
  // `output_folder` gives the output folder at the time of an addition: no
  // walk enters it.
  InputListPanel(const InputListSpec &spec, UiSeam &seam, QWidget *dialog_parent,
                 std::function<MediaPath()> output_folder, QObject *parent = nullptr);

  // The list, in its card with the hint when it has one.
  QWidget *list_area() const { return list_area_; }
  QFrame *button_row() const { return button_row_; }

  // The rows' texts, top to bottom.
  QStringList rows() const;
  // For each row, top to bottom, the subfolder its file was found in below
  // the folder that was added or dropped (subfolder_below); none for a file
  // added by itself. Kept with the row, which moves and goes with it.
  QList<QStringList> row_subfolders() const;
  // "视频 30 个": how many rows the list holds, kept up to date. The window
  // places it beside the list's heading (the video list's card holds it).
  QLabel *count_label() const { return count_label_; }

  // Files and folders dropped on the list are added (from now on).
  void take_drops();

  // The buttons' actions. Files chosen are added as chosen, those the list
  // takes; a folder adds the files below it that the list takes, sorted by
  // name. Files whose names cannot be read are named in one warning after.
  void add_files();
  void add_folder();
  void clear();
  // Drops: the files and folders named by `items` that exist, folders
  // replaced by the files below them, repeats dropped, sorted by name.
  void add_dropped(const QStringList &items);
  void remove_selected();
  // Adds the paths not in the list yet, as a drop adds them (in the order
  // given).
  void add_paths(const QList<MediaPath> &paths);

  // An entry of the list's menu after the rows' own, shown while `shown`
  // gives true (always when it is empty), also below the rows.
  void add_menu_entry(const QString &text, std::function<void()> action,
                      std::function<bool()> shown = {});

signals:
  // Inputs were chosen or dropped: the first file or folder chosen (whether
  // the list takes it or not), or the first dropped entry that exists.
  void inputs_chosen(const QString &first);
  // Files already in the list were chosen or dropped again and left out.
  void repeats_left_out(int count);

private:
  // Adds the paths not in the list yet, each with its subfolder from
  // `subfolders` (none when it has no entry there); says how many were in
  // the list already (repeats_left_out): those keep their rows as they are.
  void append(const QList<MediaPath> &paths, const QHash<MediaPath, QStringList> &subfolders = {});
  void show_count();
  // One warning, after the rows are added, that names the files that could
  // not be added because their names cannot be read.
  void warn_unreadable(const WalkScope &scope);
  void open_row_folder(const QString &row);
  void show_row_menu(const QPoint &pos);

  const InputListSpec spec_;
  UiSeam &seam_;
  QWidget *dialog_parent_;
  std::function<MediaPath()> output_folder_;
  QListWidget *list_ = nullptr;
  QWidget *list_area_ = nullptr;
  QFrame *button_row_ = nullptr;
  QLabel *count_label_ = nullptr;
  struct MenuEntry {
    QString text;
    std::function<void()> action;
    std::function<bool()> shown;
  };
  std::vector<MenuEntry> menu_entries_;
  // Where the last file or folder added to this list lay: the choosers open
  // there (for this run of the program).
  QString last_folder_;
};

} // namespace avbatch
