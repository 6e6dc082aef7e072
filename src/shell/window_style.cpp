/*
 * Gives widgets their look in two halves that meet in one dynamic property. set_look writes a
 * look's name into that property, and the sheet's frame, label and button rules select on it
 * together with the widget's class. The strings from look_name must therefore match the selectors
 * letter for letter, or the widget goes without its rule and no error tells of it.
 */
#include "shell/window_style.h"

#include <QStyle>
#include <QWidget>

namespace avbatch {

namespace {

// The window's colours.
constexpr const char *GROUND = "#EAF4FF";
constexpr const char *TEXT = "#0F3554";
constexpr const char *ACCENT = "#4C93FF";
constexpr const char *CARD = "#F7FAFF";

const char *look_name(Look look) {
  switch (look) {
  case Look::Frame:
    return "frame";
  case Look::Label:
    return "label";
  case Look::ErrorLabel:
    return "errorLabel";
  case Look::Card:
    return "card";
  case Look::CardLabel:
    return "cardLabel";
  case Look::Button:
    return "button";
  }
  return "";
}

} // namespace

void set_look(QWidget *w, Look look) {
  w->setProperty(LOOK_PROPERTY, look_name(look));
  // A look that changes on a shown widget takes effect only once polished
  // again.
  if (w->style()) {
    w->style()->unpolish(w);
    w->style()->polish(w);
  }
}

// The four-argument arg call fills every occurrence of a marker in one pass: %3, the accent, lands
// in the button's background and border and in the focused list's border.
QString window_style_sheet() {
  // Hover lightens the button; pressed sinks it.
  return QString(R"(
#avbatchRoot { background: %1; }
QFrame[avLook="frame"] { background: %1; }
QLabel[avLook="label"] { background: %1; color: %2; }
QLabel[avLook="errorLabel"] { background: %1; color: #B3261E; }
QFrame[avLook="card"] { background: %4; }
QLabel[avLook="cardLabel"] { background: %4; color: %2; }
QPushButton[avLook="button"] {
  background: %3; color: white; padding: 6px; border: 1px solid %3;
}
QPushButton[avLook="button"]:hover { background: #3C7EEA; border-color: #3C7EEA; }
QPushButton[avLook="button"]:pressed {
  background: #3C7EEA; border: 1px inset #2A5DB0; padding: 7px 5px 5px 7px;
}
QListWidget, QPlainTextEdit { background: white; color: %2; border: 1px solid %1; }
QListWidget:focus { border: 1px solid %3; }
QPlainTextEdit:focus { border: 1px solid #D7E9FF; }
)")
      .arg(GROUND, TEXT, ACCENT, CARD);
}

} // namespace avbatch
