// The window's keys: Ctrl+O adds videos and Ctrl+Shift+O a video folder, as
// the buttons of the video row do; F1 shows the About box. Tab walks the
// controls row by row from the top, left to right within a row.

#include "shell/app.h"

#include <QKeySequence>
#include <QLayout>
#include <QShortcut>
#include <QWidget>

namespace avbatch {

namespace {

// The controls that Tab reaches, in the order the layouts place them: rows
// from the top, and left to right within each row.
void collect_tab_stops(const QLayout *layout, QList<QWidget *> &out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem *item = layout->itemAt(i);
    if (QWidget *w = item->widget()) {
      if (w->focusPolicy() & Qt::TabFocus)
        out << w;
      if (w->layout())
        collect_tab_stops(w->layout(), out);
    } else if (const QLayout *inner = item->layout()) {
      collect_tab_stops(inner, out);
    }
  }
}

} // namespace

void App::_wire_keys() {
  const struct {
    QKeySequence keys;
    std::function<void()> action;
  } shortcuts[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { _add_files(vlist_main); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { _add_folder(vlist_main); }},
      {QKeySequence(Qt::Key_F1), [this] { _show_about(); }},
  };
  for (const auto &s : shortcuts) {
    auto *shortcut = new QShortcut(s.keys, root);
    connect(shortcut, &QShortcut::activated, this, s.action);
  }

  QList<QWidget *> stops;
  collect_tab_stops(root->layout(), stops);
  for (qsizetype i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(stops[i - 1], stops[i]);
}

} // namespace avbatch
