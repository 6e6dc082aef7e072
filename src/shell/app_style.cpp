/*
 * Tags widgets with a look's name and builds the one style sheet that selects on it.
 */
#include "shell/app_style.h"

#include "shell/app.h"

#include <QWidget>

namespace avbatch {

// Give the name before the widget is first styled: Qt does not re-evaluate property selectors by
// itself when the property changes later.
void set_style_name(QWidget *w, const char *name) {
  w->setProperty(STYLE_PROPERTY, name);
}

// One arg call fills %1 to %4 in order: BG, FG, ACCENT, CARD. The pressed padding still totals
// 12px each way, so the button keeps its size.
QString window_style_sheet() {
  // Hover plays the part of the "active" state; pressed sinks the button.
  return QString(R"(
#avbatchRoot { background: %1; }
QFrame[avStyle="Blue.TFrame"] { background: %1; }
QLabel[avStyle="Blue.TLabel"] { background: %1; color: %2; }
QFrame[avStyle="Blue.Card.TFrame"] { background: %4; }
QLabel[avStyle="Blue.Card.TLabel"] { background: %4; color: %2; }
QPushButton[avStyle="Blue.TButton"] {
  background: %3; color: white; padding: 6px; border: 1px solid %3;
}
QPushButton[avStyle="Blue.TButton"]:hover { background: #3C7EEA; border-color: #3C7EEA; }
QPushButton[avStyle="Blue.TButton"]:pressed {
  background: #3C7EEA; border: 1px inset #2A5DB0; padding: 7px 5px 5px 7px;
}
QListWidget, QPlainTextEdit { background: white; color: %2; border: 1px solid %1; }
QListWidget:focus { border: 1px solid %3; }
QPlainTextEdit:focus { border: 1px solid #D7E9FF; }
)")
      .arg(BG, FG, ACCENT, CARD);
}

} // namespace avbatch
