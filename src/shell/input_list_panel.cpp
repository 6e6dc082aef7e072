/*
 * Runs one input list with its count, buttons, drops and row menu. Files from the chooser, a
 * folder or a drop are filtered by the spec's accepts function and meet in append, which keeps one
 * row per file and stores the subfolder on the row. The count follows the list model's signals, so
 * code that changes rows need not refresh it. Choosing inputs also updates the folder the next
 * dialog starts in and emits inputs_chosen before the rows are added.
 */
#include "shell/input_list_panel.h"

#include "media_files/natural_order.h"
#include "shell/drop_target.h"
#include "shell/ui_seam.h"
#include "shell/widget_makers.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

namespace avbatch {

namespace {

// Where a row's file lay below the folder it was added with.
constexpr int SUBFOLDER_ROLE = Qt::UserRole;

const QString REMOVE_SELECTED = QStringLiteral("移除所选");
const QString OPEN_ROW_FOLDER = QStringLiteral("打开所在文件夹");
const QString LIST_EDITING_TIP = QStringLiteral(
    "可多选（Shift / Ctrl）；按 Delete 键或右键“移除所选”删除所选行，文件本身不受影响。");

// Delete and Backspace, without modifiers, remove the list's selected rows.
class RemoveKeys : public QObject {
public:
  // Owned by the list, so the filter lives as long as the widget it watches.
  RemoveKeys(QListWidget *list, std::function<void()> remove)
      : QObject(list), remove_(std::move(remove)) {
    list->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys on the numeric keypad carry KeypadModifier; dropping it lets that Delete count as
    // unmodified.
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

InputListPanel::InputListPanel(const InputListSpec &spec, UiSeam &seam, QWidget *dialog_parent,
                               std::function<MediaPath()> output_folder, QObject *parent)
    : QObject(parent), spec_(spec), seam_(seam), dialog_parent_(dialog_parent),
      output_folder_(std::move(output_folder)) {
  list_ = make_list(spec_.lines, spec_.list_name);
  list_->setToolTip(spec_.list_tip + LIST_EDITING_TIP);
  count_label_ = make_label(QString(), spec_.hint.isEmpty() ? Look::Label : Look::CardLabel);
  count_label_->setObjectName(spec_.list_name + QStringLiteral("Count"));
  show_count();
  // Adding rows, removing rows and clearing the list each raise a different model signal, so all
  // three are needed to keep the count right.
  connect(list_->model(), &QAbstractItemModel::rowsInserted, this, &InputListPanel::show_count);
  connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, &InputListPanel::show_count);
  connect(list_->model(), &QAbstractItemModel::modelReset, this, &InputListPanel::show_count);
  // Without a hint the bare list is the area and the count label is not placed here; with one,
  // both go into a card under a heading.
  if (spec_.hint.isEmpty()) {
    list_area_ = list_;
  } else {
    auto *holder = new QWidget;
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    QFrame *card = make_frame(Look::Card);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(make_label(spec_.hint, Look::CardLabel), 0, Qt::AlignLeft);
    heading->addStretch(1);
    heading->addWidget(count_label_);
    inner->addLayout(heading);
    inner->addSpacing(4);
    inner->addWidget(list_);
    v->addWidget(card);
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    list_area_ = holder;
  }
  button_row_ = make_button_row({
      {spec_.add_files_text, spec_.add_files_name, spec_.add_files_tip, [this] { add_files(); }},
      {spec_.add_folder_text, spec_.add_folder_name, spec_.add_folder_tip,
       [this] { add_folder(); }},
      {spec_.clear_text, spec_.clear_name, spec_.clear_tip, [this] { clear(); }},
  });

  new RemoveKeys(list_, [this] { remove_selected(); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &InputListPanel::show_row_menu);
}

QStringList InputListPanel::rows() const {
  QStringList texts;
  for (int i = 0; i < list_->count(); ++i)
    texts << list_->item(i)->text();
  return texts;
}

// Index i here matches index i of rows(); a row added without a subfolder gives an empty list.
QList<QStringList> InputListPanel::row_subfolders() const {
  QList<QStringList> subfolders;
  for (int i = 0; i < list_->count(); ++i)
    subfolders << list_->item(i)->data(SUBFOLDER_ROLE).toStringList();
  return subfolders;
}

// The viewport is watched because a scroll area's drag and drop events arrive there, not at the
// list itself.
void InputListPanel::take_drops() {
  new DropTarget(list_->viewport(), [this](const QStringList &items) { add_dropped(items); });
}

void InputListPanel::add_files() {
  const QStringList chosen =
      seam_.choose_files(dialog_parent_, spec_.files_title, spec_.filters, last_folder_);
  if (chosen.isEmpty())
    return;
  last_folder_ = QFileInfo(chosen.first()).absolutePath();
  emit inputs_chosen(chosen.first());
  // No folder is walked here; the scope just collects the unreadable names for the warning.
  WalkScope scope;
  QList<MediaPath> taken;
  for (const QString &f : chosen)
    if (unreadable_name(f))
      scope.add_unreadable(f);
    else if (spec_.accepts(MediaPath(f)))
      taken << MediaPath(f);
  // Chosen files keep the chooser's order, whereas folders and drops are sorted by name.
  append(taken);
  warn_unreadable(scope);
}

void InputListPanel::add_folder() {
  const QString folder = seam_.choose_folder(dialog_parent_, spec_.folder_title, last_folder_);
  if (folder.isEmpty())
    return;
  last_folder_ = folder;
  emit inputs_chosen(folder);
  // The output folder is read after inputs_chosen, so a directly connected slot that changes it
  // takes effect for this walk.
  WalkScope scope(output_folder_());
  const MediaPath top(folder);
  const QList<MediaPath> found = walk_files(top, spec_.accepts, &scope);
  QHash<MediaPath, QStringList> subfolders;
  // Kept by path, because sorting below changes the order of the files.
  for (const MediaPath &f : found)
    subfolders.insert(f, subfolder_below(top, f));
  append(sorted_by_name(found), subfolders);
  warn_unreadable(scope);
}

void InputListPanel::clear() {
  list_->clear();
}

void InputListPanel::add_dropped(const QStringList &items) {
  const QList<MediaPath> existing = parse_drop_paths(items);
  // Used just for the first existing entry: a folder becomes the next starting folder itself, a
  // file gives its parent. If nothing dropped exists, both the starting folder and the signal are
  // left alone.
  if (!existing.isEmpty()) {
    const QFileInfo first(existing.first().qt_text());
    last_folder_ = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    emit inputs_chosen(existing.first().text());
  }
  WalkScope scope(output_folder_());
  QList<MediaPath> taken;
  QHash<MediaPath, QStringList> subfolders;
  for (const TakenFile &f : norm_list_in_tree(items, spec_.accepts, scope)) {
    taken << f.path;
    subfolders.insert(f.path, f.subfolder);
  }
  append(sorted_by_name(taken), subfolders);
  warn_unreadable(scope);
}

void InputListPanel::remove_selected() {
  // selectedItems returns a separate list, so deleting items does not disturb the loop.
  qDeleteAll(list_->selectedItems()); // an item deleted leaves its list
}

// Repeats are caught against the list and within the batch. With rows a and b, adding b, c, c
// appends one c and reports 2 repeats.
void InputListPanel::append(const QList<MediaPath> &paths,
                            const QHash<MediaPath, QStringList> &subfolders) {
  // As the planner counts them: one row per file however often it is added.
  QSet<MediaPath> present;
  for (int i = 0; i < list_->count(); ++i)
    present.insert(MediaPath(list_->item(i)->text()));
  QStringList added;
  QList<QStringList> added_subfolders;
  int repeats = 0;
  for (const MediaPath &p : paths) {
    if (present.contains(p)) {
      ++repeats;
      continue;
    }
    present.insert(p);
    added << p.text();
    added_subfolders << subfolders.value(p);
  }
  // Taken before the insert: with 2 rows present, new entry i sits at row 2 + i, which is where
  // its subfolder must be stored.
  const int first = list_->count();
  list_->addItems(added);
  for (int i = 0; i < added_subfolders.size(); ++i)
    if (!added_subfolders[i].isEmpty())
      list_->item(first + i)->setData(SUBFOLDER_ROLE, added_subfolders[i]);
  if (repeats > 0)
    emit repeats_left_out(repeats);
}

void InputListPanel::show_count() {
  count_label_->setText(QStringLiteral("%1 %2 个").arg(spec_.count_word).arg(list_->count()));
}

// Shows at most 20 names; with 25, the first 20 are followed by a line giving the total of 25.
void InputListPanel::warn_unreadable(const WalkScope &scope) {
  constexpr int most_shown = 20;
  const QStringList &names = scope.unreadable();
  if (names.isEmpty())
    return;
  QString text =
      QStringLiteral(
          "以下文件的名称不是 UTF-8 编码，本程序无法读取，未加入列表（改名后可再添加）：\n") +
      names.mid(0, most_shown).join(u'\n');
  if (names.size() > most_shown)
    text += QStringLiteral("\n……共 %1 个").arg(names.size());
  seam_.show_warning(dialog_parent_, QStringLiteral("提示"), text);
}

// Checks the folder and not the file, so a row whose file is gone still opens its folder if that
// exists.
void InputListPanel::open_row_folder(const QString &row) {
  const QString folder = QFileInfo(row).absolutePath();
  if (QFileInfo(folder).isDir())
    seam_.open_folder(folder);
}

void InputListPanel::add_paths(const QList<MediaPath> &paths) {
  append(paths);
}

// An empty shown function means the entry always appears; otherwise it is asked each time the menu
// opens.
void InputListPanel::add_menu_entry(const QString &text, std::function<void()> action,
                                    std::function<bool()> shown) {
  menu_entries_.push_back({text, std::move(action), std::move(shown)});
}

// Extra entries can appear on empty space too. Removal acts on the selection, while opening a
// folder acts on the row under the pointer.
void InputListPanel::show_row_menu(const QPoint &pos) {
  QListWidgetItem *item = list_->itemAt(pos);
  QList<const MenuEntry *> entries;
  for (const MenuEntry &e : menu_entries_)
    if (!e.shown || e.shown())
      entries << &e;
  if (!item && entries.isEmpty())
    return; // the rows' own entries belong to a row
  auto *menu = new QMenu(list_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (item) {
    // The text is copied because the menu does not block, and the row may be deleted before an
    // entry is chosen.
    const QString row = item->text();
    menu->addAction(REMOVE_SELECTED, this, [this] { remove_selected(); });
    menu->addAction(OPEN_ROW_FOLDER, this, [this, row] { open_row_folder(row); });
    if (!entries.isEmpty())
      menu->addSeparator();
  }
  for (const MenuEntry *e : entries)
    menu->addAction(e->text, this, e->action);
  // popup returns at once, so the menu must be on the heap and delete itself on closing. The
  // position is in viewport coordinates, hence the mapping through the viewport.
  menu->popup(list_->viewport()->mapToGlobal(pos));
}

} // namespace avbatch
