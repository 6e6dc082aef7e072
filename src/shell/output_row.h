#pragma once

// The output folder row: the folder's text, the chooser, the opener, the
// choice to open the folder when a batch is done, the choice to skip the
// outputs that are there, finished, and what outputs keep (the sources'
// dates, the input folders' tree).

#include <QFrame>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;

namespace avbatch {

class UiSeam;

class OutputRow : public QFrame {
  Q_OBJECT
public:
  explicit OutputRow(UiSeam &seam, QWidget *parent = nullptr);

  QString folder_text() const;
  void set_folder_text(const QString &text);
  bool opens_when_done() const;
  // "跳过已完成": a job whose finished result is already there is skipped.
  bool skips_finished() const;
  // "保留文件日期": each output takes its source's modification time;
  // remembered in the window's settings.
  bool keeps_dates() const;
  // "保持子文件夹结构": a video found below an added folder is written to
  // the same subfolder of the output folder; remembered in the window's
  // settings.
  bool keeps_tree() const;

  // "浏览…": a chosen folder replaces the text; a cancelled chooser changes
  // nothing.
  void choose_folder();
  // "打开目录": the folder (the current folder for an empty text), made with
  // its parents when missing, shown in the file manager. Nothing is said
  // when it cannot be made; when the desktop cannot show it, open_failed.
  void open_folder();
  // The folder "打开目录" shows: the text made absolute, the current folder
  // for an empty one.
  QString absolute_folder() const;
  // The folder offered for inputs just added: "output" beside the first.
  void suggest_for(const QString &first_input);
  // Files and folders dropped on the text set it to the first that exists
  // (a file's own folder), links resolved (from now on).
  void take_drops();

signals:
  // The folder could not be shown: the desktop has no file manager.
  void open_failed(const QString &folder);

private:
  void take_dropped(const QStringList &items);

  UiSeam &seam_;
  QLineEdit *folder_edit_ = nullptr;
  QCheckBox *open_when_done_ = nullptr;
  QCheckBox *skip_finished_ = nullptr;
  QCheckBox *keep_dates_ = nullptr;
  QCheckBox *keep_tree_ = nullptr;
};

} // namespace avbatch
