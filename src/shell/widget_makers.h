#pragma once

// The widgets the window's rows are made of, each made the one way the
// window wants it, and the stack that spaces the rows.

#include "shell/window_style.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QAbstractScrollArea;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace avbatch {

// The width of `n` average characters of the widget's font.
int chars(const QWidget *w, int n);

QLabel *make_label(const QString &text, Look look);
QFrame *make_frame(Look look);
// A button of the Button look, at least `width_chars` characters wide when
// given.
QPushButton *make_button(const QString &text, const QString &object_name, int width_chars = 0);
// A line edit `width_chars` characters wide when given, else stretching.
QLineEdit *make_entry(const QString &text, const QString &object_name, int width_chars = 0);
// A combobox that offers `values` and takes no typing; its text field is
// `width_chars` characters wide, as the entries are.
QComboBox *make_readonly_combo(const QStringList &values, const QString &object_name,
                               int width_chars);
// A vertical scroll bar when the content overflows (a list of thousands
// shows how far along it is), never a horizontal one.
void vertical_scroll_bar_only(QAbstractScrollArea *area);
// A list of several selectable rows, `lines` text lines high.
QListWidget *make_list(int lines, const QString &object_name);

// A plain row of buttons from the left edge, 6 pixels apart.
struct ButtonSpec {
  QString text;
  QString object_name;
  QString tooltip;
  std::function<void()> action;
};
QFrame *make_button_row(std::initializer_list<ButtonSpec> buttons);

// A press anywhere on a read-only combobox opens its list at the next idle
// moment unless it is already shown. The press itself still reaches the
// combobox.
void open_list_on_press(QComboBox *cb);
// Whether the combobox's list is shown now; false on any doubt.
bool list_shown(QComboBox *cb);

// Stacks rows top to bottom with the empty space the window asks for above
// and below each; the spaces of neighbouring rows add up.
class RowStack {
public:
  explicit RowStack(QVBoxLayout *layout);
  void add(QWidget *w, int above, int below, int stretch = 0,
           Qt::Alignment align = Qt::Alignment());

private:
  void space(int above);
  QVBoxLayout *layout_;
  int pending_ = 0;
};

} // namespace avbatch
