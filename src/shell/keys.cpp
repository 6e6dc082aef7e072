// The window's keys: Ctrl+O adds videos and Ctrl+Shift+O a video folder, as
// the buttons of the video row do; F1 shows the About box. Tab walks the
// controls in the order the rows are built, from the top, left to right
// within a row (the log passes Tab on, see log_menu.cpp).

#include "shell/app.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace avbatch {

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
}

} // namespace avbatch
