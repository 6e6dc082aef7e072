/*
 * Builds one card with a text field, two buttons and four tick boxes, and answers later questions
 * straight from those widgets, so there is no second copy of their state to keep in step. The
 * chooser, the suggestion for new inputs and a drop all write the folder through set_folder_text,
 * while typing changes the field directly. Opening reads the text back through absolute_folder.
 * Two boxes are loaded from the window settings and written back on each toggle; the other two
 * start from fixed values with every new row. Drops do nothing until take_drops has been called.
 */
#include "shell/output_row.h"

#include "batch/out_dir_suggestion.h"
#include "media_files/path_intake.h"
#include "shell/drop_target.h"
#include "shell/sound_settings.h"
#include "shell/ui_seam.h"
#include "shell/widget_makers.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace avbatch {

namespace {
// These keys tie the boxes to what earlier runs stored: under a renamed key, the remembered tick
// is not found and the box starts unticked.
const QString KEEP_DATES_KEY = QStringLiteral("output/keep_dates");
const QString KEEP_TREE_KEY = QStringLiteral("output/keep_tree");

// A box whose tick is remembered in the settings under `key`.
QCheckBox *remembered_box(const QString &text, const QString &name, const QString &tip,
                          const QString &key) {
  auto *box = new QCheckBox(text);
  box->setObjectName(name);
  box->setToolTip(tip);
  // Set before the connect below, so loading the stored tick does not write it straight back. A
  // key never stored gives an unticked box.
  box->setChecked(window_settings()->value(key, false).toBool());
  // The lambda copies the key, because the reference ends with this call while the box lives on.
  QObject::connect(box, &QCheckBox::toggled, box,
                   [key](bool on) { window_settings()->setValue(key, on); });
  return box;
}
} // namespace

OutputRow::OutputRow(UiSeam &seam, QWidget *parent) : QFrame(parent), seam_(seam) {
  set_look(this, Look::Card);
  auto *h = new QHBoxLayout(this);
  h->setContentsMargins(8, 8, 8, 8);
  h->setSpacing(0);
  QLabel *label = make_label(QStringLiteral("输出目录："), Look::CardLabel);
  label->setMinimumWidth(chars(label, 8));
  h->addWidget(label);
  // Started in /work, the field first shows /work/output. Only the text is made here; the folder
  // itself is not created.
  folder_edit_ =
      make_entry(QDir(QDir::currentPath()).filePath("output"), QStringLiteral("outputFolderEdit"));
  folder_edit_->setToolTip(QStringLiteral("处理结果保存到此文件夹，不存在时自动创建。"
                                          "添加视频时会自动改为视频所在文件夹下的 output。"));
  // The stretch of 1 gives the field all spare width; the buttons and boxes keep their own.
  h->addWidget(folder_edit_, 1);
  h->addSpacing(8);
  QPushButton *browse = make_button(QStringLiteral("浏览…"), QStringLiteral("browseButton"));
  browse->setToolTip(QStringLiteral("选择输出目录"));
  connect(browse, &QPushButton::clicked, this, &OutputRow::choose_folder);
  h->addWidget(browse);
  h->addSpacing(8);
  QPushButton *open = make_button(QStringLiteral("打开目录"), QStringLiteral("openFolderButton"));
  open->setToolTip(QStringLiteral("在文件管理器中打开输出目录（不存在时先创建）"));
  connect(open, &QPushButton::clicked, this, &OutputRow::open_folder);
  h->addWidget(open);
  h->addSpacing(10);
  open_when_done_ = new QCheckBox(QStringLiteral("完成后自动打开"));
  open_when_done_->setObjectName(QStringLiteral("openWhenDoneCheck"));
  open_when_done_->setChecked(true);
  open_when_done_->setToolTip(
      QStringLiteral("整批处理完成后自动打开输出目录；按“停止”跳过了文件时不打开。"
                     "以开始处理时的勾选为准。"));
  h->addWidget(open_when_done_);
  h->addSpacing(10);
  // Unticked at each start and not stored, unlike the two boxes below.
  skip_finished_ = new QCheckBox(QStringLiteral("跳过已完成"));
  skip_finished_->setObjectName(QStringLiteral("skipFinishedCheck"));
  skip_finished_->setToolTip(
      QStringLiteral("续跑中断的一批：输出文件夹里已有本任务未经改动的结果（由同样的源文件、"
                     "同样的设置生成）时不再处理，日志记为“跳过（已完成）”，不另存 _1 副本。"
                     "不完整、改动过或用别的设置生成的文件不算，照常处理。"));
  h->addWidget(skip_finished_);
  h->addSpacing(10);
  keep_dates_ = remembered_box(QStringLiteral("保留文件日期"), QStringLiteral("keepDatesCheck"),
                               QStringLiteral("每个输出文件的修改时间设为其源视频的修改时间，"
                                              "按日期排序时与原视频排在一起。"),
                               KEEP_DATES_KEY);
  h->addWidget(keep_dates_);
  h->addSpacing(10);
  keep_tree_ = remembered_box(
      QStringLiteral("保持子文件夹结构"), QStringLiteral("keepTreeCheck"),
      QStringLiteral("从添加的文件夹里找到的视频，输出到输出目录下同样的子文件夹"
                     "（如 输入/2024/春/a.mp4 → 输出/2024/春/a.mp4，文件夹按需创建），"
                     "不同子文件夹里的同名文件不再加 _1；单独添加的文件仍输出到输出目录本身。"),
      KEEP_TREE_KEY);
  h->addWidget(keep_tree_);
}

// The text exactly as typed: it may be empty, relative or have blanks around it. absolute_folder
// gives the cleaned path.
QString OutputRow::folder_text() const {
  return folder_edit_->text();
}

void OutputRow::set_folder_text(const QString &text) {
  folder_edit_->setText(text);
}

bool OutputRow::opens_when_done() const {
  return open_when_done_->isChecked();
}

bool OutputRow::skips_finished() const {
  return skip_finished_->isChecked();
}

bool OutputRow::keeps_dates() const {
  return keep_dates_->isChecked();
}

bool OutputRow::keeps_tree() const {
  return keep_tree_->isChecked();
}

void OutputRow::choose_folder() {
  // The top-level window is handed over rather than this row, which is only a part of it.
  const QString chosen = seam_.choose_folder(window(), QStringLiteral("选择输出目录"));
  if (!chosen.isEmpty())
    set_folder_text(chosen);
}

QString OutputRow::absolute_folder() const {
  // Only this local copy is trimmed; the field keeps its blanks. With /work as the current folder,
  // " out " gives /work/out and a text of blanks gives /work.
  QString dir = folder_text().trimmed();
  if (dir.isEmpty())
    dir = QDir::currentPath();
  return QDir(dir).absolutePath();
}

void OutputRow::open_folder() {
  const QString abs = absolute_folder();
  // mkpath also succeeds when the folder is already there, so this returns early only when it
  // could not be made.
  if (!QDir().mkpath(abs))
    return; // the window stays usable; nothing is said
  if (!seam_.open_folder(abs))
    emit open_failed(abs);
}

// Replaces whatever the field holds, a folder typed by hand included, so the caller decides when a
// suggestion is welcome.
void OutputRow::suggest_for(const QString &first_input) {
  set_folder_text(suggested_out_dir(MediaPath(first_input)));
}

void OutputRow::take_drops() {
  new DropTarget(folder_edit_, [this](const QStringList &items) { take_dropped(items); });
}

void OutputRow::take_dropped(const QStringList &items) {
  // A drop that yields no paths leaves the text as it was; of several, just the first counts.
  const QList<MediaPath> existing = parse_drop_paths(items);
  if (existing.isEmpty())
    return;
  set_folder_text(resolved_text(folder_of(existing.first())));
}

} // namespace avbatch
