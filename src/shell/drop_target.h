#pragma once

// Makes a widget a drop target for files from the desktop's file manager.

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace avbatch {

// The entries of a drop: local files as paths, other URLs as their text, a
// plain text as one entry per non-empty line.
QStringList drop_items(const QMimeData *mime);

// A drag of files or text is accepted as it passes over `watched`, and the
// drop's entries go to `handler`. The widget's own handling of drops (a line
// edit inserting text) never runs. Owned by the widget.
class DropTarget : public QObject {
public:
  DropTarget(QWidget *watched, std::function<void(const QStringList &)> handler);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::function<void(const QStringList &)> handler_;
};

} // namespace avbatch
