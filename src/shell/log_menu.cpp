// The log's right-click menu. Its text is selected and copied as in any text
// field (Ctrl+A, Ctrl+C); the menu offers the same, and the output folder the
// lines speak of.

#include "shell/app.h"

#include <QMenu>
#include <QPlainTextEdit>

namespace avbatch {

void App::_wire_log_menu() {
  // Tab leaves the log for the next control instead of typing a tab into it.
  log->setTabChangesFocus(true);
  log->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(log, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    auto *menu = new QMenu(log);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(QStringLiteral("复制"), log, &QPlainTextEdit::copy);
    copy->setEnabled(log->textCursor().hasSelection());
    QAction *all = menu->addAction(QStringLiteral("全选"), log, &QPlainTextEdit::selectAll);
    all->setEnabled(!log->document()->isEmpty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("打开输出目录"), this, &App::_open_out_dir);
    menu->popup(log->viewport()->mapToGlobal(pos));
  });
}

} // namespace avbatch
