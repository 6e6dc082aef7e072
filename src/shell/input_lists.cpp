// The two input lists and the output folder text: the list buttons, the drop
// targets and the output folder suggested when videos are added.

#include "batch/out_dir_suggestion.h"
#include "batch/settings.h"
#include "media_files/extensions.h"
#include "media_files/natural_order.h"
#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "shell/app.h"
#include "shell/ui_seam.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

namespace avbatch {

namespace {

const QStringList VIDEO_FILTERS{
    QStringLiteral("视频 (*.mp4 *.mkv *.mov *.avi *.m4v *.wmv *.flv *.webm)"),
    QStringLiteral("所有文件 (*.*)")};
const QStringList AUDIO_FILTERS{
    QStringLiteral("音频 (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.opus *.wma)"),
    QStringLiteral("所有文件 (*.*)")};

void append_rows(QListWidget *list, const QList<MediaPath> &paths) {
  for (const MediaPath &p : paths)
    list->addItem(p.text());
}

// One warning, after the rows are added, that names the files that could not
// be added because their names cannot be read.
void warn_unreadable(UiSeam &seam, QWidget *parent, const WalkScope &scope) {
  constexpr int most_shown = 20;
  const QStringList &names = scope.unreadable();
  if (names.isEmpty())
    return;
  QString text =
      QStringLiteral(
          "以下文件的名称不是 UTF-8 编码，本程序无法读取，未加入列表（改名后可再添加）：\n") +
      names.mid(0, most_shown).join(u'\n');
  if (names.size() > most_shown)
    text += QStringLiteral("\n……共 %1 个").arg(names.size());
  seam.show_warning(parent, QStringLiteral("提示"), text);
}

// The entries of a drop: local files as paths, other URLs as their text, a
// plain text as one entry per line.
QStringList drop_items(const QMimeData *mime) {
  QStringList items;
  if (mime->hasUrls()) {
    for (const QUrl &url : mime->urls())
      items << (url.isLocalFile() ? url.toLocalFile() : url.toString());
  } else if (mime->hasText()) {
    for (const QString &line : mime->text().split('\n', Qt::SkipEmptyParts))
      if (!line.trimmed().isEmpty())
        items << line.trimmed();
  }
  return items;
}

// Makes a widget a drop target for files: a drag of files or text is
// accepted as it passes, and the drop goes to `handler`. The widget's own
// handling of drops (a line edit inserting text) never runs.
class DropTarget : public QObject {
public:
  DropTarget(QWidget *watched, std::function<void(const QStringList &)> handler)
      : QObject(watched), handler_(std::move(handler)) {
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto *e = static_cast<QDropEvent *>(event);
      if (e->mimeData()->hasUrls() || e->mimeData()->hasText())
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto *e = static_cast<QDropEvent *>(event);
      e->acceptProposedAction();
      handler_(drop_items(e->mimeData()));
      return true;
    }
    default:
      return false;
    }
  }

private:
  std::function<void(const QStringList &)> handler_;
};

} // namespace

void App::_auto_set_out_dir_from_paths(const QStringList &paths) {
  if (paths.isEmpty())
    return;
  set_out_dir_var(suggested_out_dir(MediaPath(paths.first())));
}

void App::_add_files(QListWidget *list) {
  const QStringList chosen =
      seam_->choose_files(root, QStringLiteral("选择视频文件"), VIDEO_FILTERS);
  if (chosen.isEmpty())
    return;
  _auto_set_out_dir_from_paths({chosen.first()});
  WalkScope scope;
  for (const QString &f : chosen)
    if (unreadable_name(f))
      scope.add_unreadable(f);
    else if (is_video(MediaPath(f)))
      list->addItem(f);
  warn_unreadable(*seam_, root, scope);
}

void App::_add_folder(QListWidget *list) {
  const QString folder = seam_->choose_folder(root, QStringLiteral("选择视频文件夹"));
  if (folder.isEmpty())
    return;
  _auto_set_out_dir_from_paths({folder});
  WalkScope scope(read_out_dir(out_dir_var()));
  append_rows(list, sorted_by_name(walk_files(MediaPath(folder), is_video, &scope)));
  warn_unreadable(*seam_, root, scope);
}

void App::_add_audios() {
  WalkScope scope;
  for (const QString &f : seam_->choose_files(root, QStringLiteral("选择音频文件"), AUDIO_FILTERS))
    if (unreadable_name(f))
      scope.add_unreadable(f);
    else if (is_audio(MediaPath(f)))
      audio_box->addItem(f);
  warn_unreadable(*seam_, root, scope);
}

void App::_add_audio_folder() {
  const QString folder = seam_->choose_folder(root, QStringLiteral("选择音频文件夹"));
  if (folder.isEmpty())
    return;
  WalkScope scope(read_out_dir(out_dir_var()));
  append_rows(audio_box, sorted_by_name(walk_files(MediaPath(folder), is_audio, &scope)));
  warn_unreadable(*seam_, root, scope);
}

void App::_clear_list(QListWidget *list) {
  list->clear();
}

void App::drop_to_listbox(const QStringList &items, QListWidget *list,
                          const std::function<bool(const MediaPath &)> &filt) {
  if (list == vlist_main) {
    const QList<MediaPath> existing = parse_drop_paths(items);
    if (!existing.isEmpty())
      _auto_set_out_dir_from_paths({existing.first().text()});
  }
  WalkScope scope(read_out_dir(out_dir_var()));
  append_rows(list, sorted_by_name(norm_list(items, filt, scope)));
  warn_unreadable(*seam_, root, scope);
}

void App::_drop_audios(const QStringList &items) {
  WalkScope scope(read_out_dir(out_dir_var()));
  append_rows(audio_box, sorted_by_name(norm_list(items, is_audio, scope)));
  warn_unreadable(*seam_, root, scope);
}

void App::drop_out_dir(const QStringList &items) {
  const QList<MediaPath> existing = parse_drop_paths(items);
  if (existing.isEmpty())
    return;
  const MediaPath first = existing.first();
  set_out_dir_var(resolved_text(folder_of(first)));
}

void App::_wire_dnd() {
  // Only the two lists and the output folder entry take drops; the other
  // text fields would otherwise take dropped text as typing.
  for (QLineEdit *e : root->findChildren<QLineEdit *>())
    e->setAcceptDrops(false);
  log->setAcceptDrops(false);
  if (!use_dnd_)
    return;
  new DropTarget(vlist_main->viewport(), [this](const QStringList &items) {
    drop_to_listbox(items, vlist_main, is_video);
  });
  new DropTarget(audio_box->viewport(), [this](const QStringList &items) { _drop_audios(items); });
  new DropTarget(out_dir_entry, [this](const QStringList &items) { drop_out_dir(items); });
}

} // namespace avbatch
