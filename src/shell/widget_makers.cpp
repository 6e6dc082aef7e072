/*
 * Builds the window's widgets with their look, name or size already set and returns them without a
 * parent, so the layout or parent they are put in takes over ownership. Widths are counted in
 * characters and follow the font through chars(). Read-only comboboxes also get an event filter
 * that opens their list on a press, and RowStack merges the gaps between rows into single spacers.
 */
#include "shell/widget_makers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVBoxLayout>

namespace avbatch {

namespace {

// The event filter behind open_list_on_press.
class OpenListOnPress : public QObject {
public:
  using QObject::QObject;

protected:
  // Runs before the combobox sees the press, so it cannot know yet whether Qt will open the list.
  // It queues a check for the event loop instead of acting here.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      auto *cb = qobject_cast<QComboBox *>(watched);
      if (cb && !list_shown(cb)) {
        // The combobox is the timer's context: if it is deleted before the timer fires, the call
        // is dropped and the pointer is not used.
        QTimer::singleShot(0, cb, [cb] {
          // Qt may already have opened the list for this very press.
          if (!list_shown(cb))
            cb->showPopup();
        });
      }
    }
    return false; // the combobox's own handling still runs
  }
};

} // namespace

int chars(const QWidget *w, int n) {
  return w->fontMetrics().averageCharWidth() * n;
}

QLabel *make_label(const QString &text, Look look) {
  auto *l = new QLabel(text);
  set_look(l, look);
  return l;
}

QFrame *make_frame(Look look) {
  auto *f = new QFrame;
  set_look(f, look);
  return f;
}

QPushButton *make_button(const QString &text, const QString &object_name, int width_chars) {
  auto *b = new QPushButton(text);
  b->setObjectName(object_name);
  set_look(b, Look::Button);
  b->setCursor(Qt::PointingHandCursor);
  if (width_chars > 0)
    b->setMinimumWidth(chars(b, width_chars) + 12); // text width plus padding 6 each side
  return b;
}

QLineEdit *make_entry(const QString &text, const QString &object_name, int width_chars) {
  auto *e = new QLineEdit(text);
  e->setObjectName(object_name);
  if (width_chars > 0)
    e->setFixedWidth(chars(e, width_chars) + 12);
  return e;
}

QComboBox *make_readonly_combo(const QStringList &values, const QString &object_name,
                               int width_chars) {
  auto *cb = new QComboBox;
  cb->setObjectName(object_name);
  cb->setEditable(false);
  cb->addItems(values);
  // The style adds its frame and the arrow around the text field.
  QStyleOptionComboBox opt;
  opt.initFrom(cb);
  const QSize field(chars(cb, width_chars), cb->fontMetrics().height());
  // With 10 characters averaging 7 pixels the field is 70 pixels wide, and the style works out the
  // outer width from that.
  cb->setFixedWidth(cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, field, cb).width());
  open_list_on_press(cb);
  return cb;
}

void vertical_scroll_bar_only(QAbstractScrollArea *area) {
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QListWidget *make_list(int lines, const QString &object_name) {
  auto *l = new QListWidget;
  l->setObjectName(object_name);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setFrameShape(QFrame::NoFrame);
  vertical_scroll_bar_only(l);
  // Six lines at a line spacing of 16 give 96 + 2 + 4 = 102 pixels; further rows scroll.
  l->setFixedHeight(l->fontMetrics().lineSpacing() * lines + 2 * 1 + 4);
  return l;
}

QFrame *make_button_row(std::initializer_list<ButtonSpec> buttons) {
  QFrame *row = make_frame(Look::Frame);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  bool first = true;
  for (const ButtonSpec &spec : buttons) {
    QPushButton *b = make_button(spec.text, spec.object_name);
    b->setToolTip(spec.tooltip);
    // The connection keeps its own copy of the action, so the specs may go once this returns. It
    // ends when the row is deleted.
    QObject::connect(b, &QPushButton::clicked, row, spec.action);
    if (!first)
      h->addSpacing(6);
    h->addWidget(b);
    first = false;
  }
  h->addStretch(1);
  return row;
}

void open_list_on_press(QComboBox *cb) {
  if (!cb)
    return;
  auto *filter = new OpenListOnPress(cb);
  filter->setObjectName(QStringLiteral("openListOnPress"));
  cb->installEventFilter(filter);
}

bool list_shown(QComboBox *cb) {
  if (!cb || !cb->view())
    return false;
  // The list normally sits in a popup window of its own. Were the view inside the combobox's
  // window, isVisible() would report on that window and the list would seem open all the time.
  const QWidget *popup = cb->view()->window();
  return popup && popup != cb->window() && popup->isVisible();
}

RowStack::RowStack(QVBoxLayout *layout) : layout_(layout) {
  layout_->setSpacing(0);
}

// After add(a, 4, 6), add(b, 8, 0) puts one spacer of 6 + 8 = 14 pixels between a and b. The space
// below the last row stays pending and does not reach the layout.
void RowStack::add(QWidget *w, int above, int below, int stretch, Qt::Alignment align) {
  space(above);
  layout_->addWidget(w, stretch, align);
  pending_ = below;
}

void RowStack::space(int above) {
  if (pending_ + above > 0)
    layout_->addSpacing(pending_ + above);
  pending_ = 0;
}

} // namespace avbatch
