/*
 * Turns a widget into a drop target by filtering its events: drags are accepted or refused by
 * their content, and a drop is split into entries for the handler.
 */
#include "shell/drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace avbatch {

QStringList drop_items(const QMimeData *mime) {
  QStringList items;
  // URLs win over text when a drag carries both.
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

DropTarget::DropTarget(QWidget *watched, std::function<void(const QStringList &)> handler)
    : QObject(watched), handler_(std::move(handler)) {
  watched->setAcceptDrops(true);
  watched->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject *, QEvent *event) {
  switch (event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // Qt's drag enter and move events derive from QDropEvent, so one cast serves both.
    auto *e = static_cast<QDropEvent *>(event);
    if (e->mimeData()->hasUrls() || e->mimeData()->hasText())
      e->acceptProposedAction();
    else
      e->ignore();
    // Returning true keeps the event from the widget's own handling.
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

} // namespace avbatch
