// Editing the two input lists row by row: several rows are selected with the
// mouse (Shift, Ctrl) or the keys; Delete or Backspace removes them; a right
// click on a row offers the same removal and the folder that holds the row's
// file. Only rows go: the files themselves are never touched.

#include "shell/app.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

namespace avbatch {

namespace {

const QString REMOVE_SELECTED = QStringLiteral("移除所选");
const QString OPEN_ROW_FOLDER = QStringLiteral("打开所在文件夹");

// Delete and Backspace, without modifiers, remove the list's selected rows.
class RemoveKeys : public QObject {
public:
  RemoveKeys(QListWidget *list, std::function<void()> remove)
      : QObject(list), remove_(std::move(remove)) {
    list->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
        mods == Qt::NoModifier) {
      remove_();
      return true;
    }
    return false;
  }

private:
  std::function<void()> remove_;
};

} // namespace

void App::_remove_selected(QListWidget *list) {
  qDeleteAll(list->selectedItems()); // an item deleted leaves its list
}

void App::_open_row_folder(const QString &row) {
  const QString folder = QFileInfo(row).absolutePath();
  if (QFileInfo(folder).isDir())
    seam_->open_folder(folder);
}

void App::_wire_list_editing() {
  for (QListWidget *list : {vlist_main, audio_box}) {
    new RemoveKeys(list, [this, list] { _remove_selected(list); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &pos) {
      QListWidgetItem *item = list->itemAt(pos);
      if (!item)
        return; // the menu belongs to a row
      const QString row = item->text();
      auto *menu = new QMenu(list);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->addAction(REMOVE_SELECTED, this, [this, list] { _remove_selected(list); });
      menu->addAction(OPEN_ROW_FOLDER, this, [this, row] { _open_row_folder(row); });
      menu->popup(list->viewport()->mapToGlobal(pos));
    });
  }
}

} // namespace avbatch
