/*
 * Builds the main window, starts batches and shows their progress. Small factory helpers make
 * styled widgets, and _build_ui stacks them in rows and keeps the ones needed later in members.
 * Workers never touch a widget here: _run_batch hands them a message queue and a stop event, and a
 * timer drives _poll_msgs on the window's thread to empty the queue into the log and the progress
 * bar. When the count of running workers reaches zero, _finish_batch sets the closing status and
 * may open the output folder.
 */
#include "shell/app.h"

#include "shell/app_icon.h"
#include "shell/app_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>

namespace avbatch {

const QString APP_TITLE = QStringLiteral("岚溪音视频批量提取替换工具  https://avbatch.example.org");

namespace {

// The pause runs from the end of one poll to the start of the next, so it bounds how late a
// finished job appears in the log.
constexpr int POLL_INTERVAL_MS = 120;

// Name of the drag-and-drop support shown in the hint under the log.
const QString DND_NAME = QStringLiteral("Qt 拖放");

// Width in pixels of `n` average characters in the font the widget has at the moment of the call.
// The result is not updated when the font changes later.
int chars(const QWidget *w, int n) {
  return w->fontMetrics().averageCharWidth() * n;
}

QLabel *make_label(const QString &text, const char *style) {
  auto *l = new QLabel(text);
  set_style_name(l, style);
  return l;
}

QFrame *make_frame(const char *style) {
  auto *f = new QFrame;
  set_style_name(f, style);
  return f;
}

QPushButton *make_button(const QString &text, int width_chars = 0) {
  auto *b = new QPushButton(text);
  set_style_name(b, "Blue.TButton");
  b->setCursor(Qt::PointingHandCursor);
  if (width_chars > 0)
    b->setMinimumWidth(chars(b, width_chars) + 12); // text width plus padding 6 each side
  return b;
}

QLineEdit *make_entry(const QString &text, int width_chars = 0) {
  auto *e = new QLineEdit(text);
  if (width_chars > 0)
    e->setFixedWidth(chars(e, width_chars) + 12);
  return e;
}

QComboBox *make_readonly_combo(const QStringList &values, int width_chars) {
  auto *cb = new QComboBox;
  cb->setEditable(false);
  cb->addItems(values);
  // The text field is `width_chars` average characters wide, like the
  // entries; the style adds its frame and the arrow around it.
  QStyleOptionComboBox opt;
  // The option must carry the widget's state and font before the style is asked for a size; a
  // blank option would describe some other combobox.
  opt.initFrom(cb);
  const QSize field(chars(cb, width_chars), cb->fontMetrics().height());
  cb->setFixedWidth(cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, field, cb).width());
  return cb;
}

// Lists and the log scroll with the wheel and the keys only, without bars.
void hide_scroll_bars(QAbstractScrollArea *area) {
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A list with a fixed height of `lines` text lines.
QListWidget *make_list(int lines) {
  auto *l = new QListWidget;
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setFrameShape(QFrame::NoFrame);
  hide_scroll_bars(l);
  // The height is fixed in pixels from the current font: with a line spacing of 16, 8 lines give 8
  // * 16 + 2 + 4 = 134.
  l->setFixedHeight(l->fontMetrics().lineSpacing() * lines + 2 * 1 + 4);
  return l;
}

// A plain row of buttons from the left edge, 6 pixels apart.
struct ButtonSpec {
  QString text;
  std::function<void()> action;
  // Must point to a valid pointer: button_row writes through it without a check.
  QPushButton **held; // where the window keeps the button
};

// The specs live only as long as the call, but connect keeps its own copy of the action. What an
// action captures must therefore outlive the row.
QFrame *button_row(std::initializer_list<ButtonSpec> buttons) {
  QFrame *row = make_frame("Blue.TFrame");
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  bool first = true;
  for (const ButtonSpec &spec : buttons) {
    QPushButton *b = make_button(spec.text);
    *spec.held = b;
    // With the row as context object, the connection ends when the row is destroyed.
    QObject::connect(b, &QPushButton::clicked, row, spec.action);
    if (!first)
      h->addSpacing(6);
    h->addWidget(b);
    first = false;
  }
  // The stretch takes the spare width and keeps the buttons at the left. A widget added to this
  // layout afterwards lands at the right end, which is how the pairing preview gets there.
  h->addStretch(1);
  return row;
}

// Stacks rows top to bottom with the empty space the design asks for above
// and below each; the spaces of neighbouring rows add up.
class RowStack {
public:
  // The layout's own spacing is switched off, otherwise it would be added to the gaps computed
  // here.
  explicit RowStack(QVBoxLayout *layout) : layout_(layout) { layout_->setSpacing(0); }

  // The space below a row is not inserted at once but kept in pending_ until the next row arrives,
  // and then joined with that row's space above. The audio heading asks for 2 below and the audio
  // list for 4 above, so one gap of 6 lies between them. The space below the last row is never
  // inserted.
  void add(QWidget *w, int above, int below, int stretch = 0,
           Qt::Alignment align = Qt::Alignment()) {
    space(above);
    layout_->addWidget(w, stretch, align);
    pending_ = below;
  }

private:
  void space(int above) {
    if (pending_ + above > 0)
      layout_->addSpacing(pending_ + above);
    pending_ = 0;
  }
  QVBoxLayout *layout_;
  int pending_ = 0;
};

// Event filter behind bind_combobox_click_to_post.
class ComboClickToPost : public QObject {
public:
  using QObject::QObject;

protected:
  // Watches left presses on the combobox and makes sure that its list opens. A press while the
  // list is open schedules nothing, so this filter does not open again a list that the press is
  // about to close.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      auto *cb = qobject_cast<QComboBox *>(watched);
      if (cb && !_combobox_is_posted(cb)) {
        // A delay of 0 runs the check on a later turn of the event loop, once the combobox has
        // handled the press itself. With `cb` as context the call is dropped if the combobox is
        // destroyed first.
        QTimer::singleShot(0, cb, [cb] {
          // Qt may already have opened the list for this very press.
          if (!_combobox_is_posted(cb))
            cb->showPopup();
        });
      }
    }
    return false; // the combobox's own handling still runs
  }
};

} // namespace

void bind_combobox_click_to_post(QComboBox *cb) {
  if (!cb)
    return;
  // The combobox is the filter's parent and deletes it, so no one else has to keep or free it.
  auto *filter = new ComboClickToPost(cb);
  filter->setObjectName(QStringLiteral("comboClickToPost"));
  cb->installEventFilter(filter);
}

// The list counts as open when its view sits in a visible window other than the combobox's own.
// Without the comparison of the two windows, a view placed inside the main window would count as
// open whenever that window is shown.
bool _combobox_is_posted(QComboBox *cb) {
  if (!cb || !cb->view())
    return false;
  const QWidget *popup = cb->view()->window();
  return popup && popup != cb->window() && popup->isVisible();
}

// Needs a running QApplication, since it creates widgets. The seam is taken over by the window and
// used for its folder choice, warnings and opening of folders.
App::App(bool use_dnd, std::unique_ptr<UiSeam> seam) : use_dnd_(use_dnd), seam_(std::move(seam)) {
  root = new QWidget;
  root->setObjectName("avbatchRoot");
  root->setWindowTitle(APP_TITLE);
  root->resize(880, 810);

  // The program's icon for every window of the program.
  QApplication::setWindowIcon(app_icon());

  workers = DEFAULT_WORKERS;
  _stop_event = std::make_shared<StopEvent>();

  // The style goes first: make_readonly_combo asks the current style for its width while _build_ui
  // runs, so a style set later would leave widths worked out for another one.
  _init_style();
  _build_ui();
  _wire_dnd();
  _add_tooltips();
  _wire_list_editing();
  _wire_log_menu();
  _wire_keys();

  // The queue must exist before _poll_msgs is called below, because that call reads it at once and
  // then keeps itself going by timer.
  msg_queue = std::make_shared<MsgQueue>();
  _progress_count = 0;
  _workers_left = 0;
  _poll_msgs();
}

App::~App() {
  // The layouts made root the ancestor of the widgets in the window, so deleting it frees them
  // too. The members that point to them must not be used after this.
  delete root;
}

int App::run() {
  root->show();
  return QApplication::exec();
}

void App::_init_style() {
  // create gives null when the style is not available, and the application then keeps the style it
  // has. Otherwise QApplication takes ownership of the new one.
  if (QStyle *fusion = QStyleFactory::create("Fusion"))
    QApplication::setStyle(fusion);
  root->setStyleSheet(window_style_sheet());
}

// Adds a card with a hint above a list of 8 lines to `parent` and returns the list. The card
// belongs to the parent's widget, so the caller keeps the pointer but does not delete it.
QListWidget *App::_build_file_list(QBoxLayout *parent, const QString &hint) {
  QFrame *card = make_frame("Blue.Card.TFrame");
  auto *v = new QVBoxLayout(card);
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(0);
  v->addWidget(make_label(hint, "Blue.Card.TLabel"), 0, Qt::AlignLeft);
  v->addSpacing(4);
  QListWidget *list = make_list(8);
  v->addWidget(list);
  parent->addWidget(card);
  return list;
}

// Runs once, from the constructor, and sets the widget members that the getters and the batch code
// read without a null check. Rows appear in the order of the rows.add calls, so moving a block
// moves its row.
void App::_build_ui() {
  auto *outer_layout = new QVBoxLayout(root);
  outer_layout->setContentsMargins(0, 0, 0, 0);
  QFrame *outer = make_frame("Blue.TFrame");
  outer_layout->addWidget(outer);
  auto *outer_v = new QVBoxLayout(outer);
  outer_v->setContentsMargins(10, 10, 10, 10);
  RowStack rows(outer_v);

  // 1: output folder
  {
    QFrame *card = make_frame("Blue.Card.TFrame");
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(0);
    QLabel *label = make_label(QStringLiteral("输出目录："), "Blue.Card.TLabel");
    label->setMinimumWidth(chars(label, 8));
    h->addWidget(label);
    // The default is a full path, the folder "output" below the current folder. Nothing is created
    // yet; _open_out_dir makes the folder when it is needed.
    out_dir_entry = make_entry(QDir(QDir::currentPath()).filePath("output"));
    h->addWidget(out_dir_entry, 1);
    h->addSpacing(8);
    browse_btn = make_button(QStringLiteral("浏览…"));
    connect(browse_btn, &QPushButton::clicked, this, &App::_choose_out_dir);
    h->addWidget(browse_btn);
    h->addSpacing(8);
    open_dir_btn = make_button(QStringLiteral("打开目录"));
    connect(open_dir_btn, &QPushButton::clicked, this, &App::_open_out_dir);
    h->addWidget(open_dir_btn);
    h->addSpacing(10);
    cb_auto_open = new QCheckBox(QStringLiteral("完成后自动打开"));
    cb_auto_open->setChecked(true);
    h->addWidget(cb_auto_open);
    h->addSpacing(10);
    cb_skip_finished = new QCheckBox(QStringLiteral("跳过已完成"));
    h->addWidget(cb_skip_finished);
    rows.add(card, 0, 8);
  }

  // 2: video card
  {
    auto *holder = new QWidget;
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    vlist_main = _build_file_list(v, QStringLiteral("将视频拖拽到此处（或使用“添加文件/文件夹”）"));
    // The fixed vertical policy holds the card at its natural height, so that a taller window
    // gives its extra height to the log.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows.add(holder, 0, 0);
  }

  // 3: video buttons
  rows.add(
      button_row(
          {{QStringLiteral("添加文件"), [this] { _add_files(vlist_main); }, &add_files_btn},
           {QStringLiteral("添加文件夹"), [this] { _add_folder(vlist_main); }, &add_folder_btn},
           {QStringLiteral("清空"), [this] { _clear_list(vlist_main); }, &clear_btn}}),
      8, 8);

  // 4: extraction row, a grid whose column 6 takes all spare width
  {
    QFrame *row = make_frame("Blue.TFrame");
    auto *g = new QGridLayout(row);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(0);
    // Puts a widget into a grid column with its own margins at the left and right. The grid's
    // horizontal spacing is 0, so these margins are the whole distance: 12 after the format box,
    // and 12 before and 6 after the extract button.
    auto cell = [&](int col, QWidget *w, int left, int right) {
      auto *h = new QHBoxLayout;
      h->setSpacing(0);
      if (left > 0)
        h->addSpacing(left);
      h->addWidget(w);
      if (right > 0)
        h->addSpacing(right);
      g->addLayout(h, 0, col);
    };
    cell(0, make_label(QStringLiteral("提取格式："), "Blue.TLabel"), 0, 0);
    extract_fmt_cb = make_readonly_combo({"mp3", "wav"}, 8);
    cell(1, extract_fmt_cb, 0, 12);
    bind_combobox_click_to_post(extract_fmt_cb);
    cell(2, make_label(QStringLiteral("比特率："), "Blue.TLabel"), 0, 0);
    extract_bitrate_entry = make_entry("192k", 8);
    cell(3, extract_bitrate_entry, 0, 12);
    cell(4, make_label(QStringLiteral("采样率Hz："), "Blue.TLabel"), 0, 0);
    extract_samplerate_entry = make_entry("44100", 8);
    cell(5, extract_samplerate_entry, 0, 0);
    QLabel *spacer = make_label(QString(), "Blue.TLabel");
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    extract_spacer = spacer;
    g->addWidget(spacer, 0, 6);
    extract_btn = make_button(QStringLiteral("开始提取"), 16);
    connect(extract_btn, &QPushButton::clicked, this, &App::on_extract);
    cell(7, extract_btn, 12, 6);
    mute_btn = make_button(QStringLiteral("生成静音视频"), 16);
    connect(mute_btn, &QPushButton::clicked, this, &App::on_mute_from_main);
    cell(8, mute_btn, 0, 0);
    for (int c = 0; c < 9; ++c)
      g->setColumnStretch(c, c == 6 ? 1 : 0);
    rows.add(row, 0, 6);
  }

  // 5: video output mode
  {
    QFrame *row = make_frame("Blue.TFrame");
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(make_label(QStringLiteral("视频输出："), "Blue.TLabel"));
    h->addSpacing(6);
    video_mode_cb = make_readonly_combo(
        {QStringLiteral("优先保真（推荐）"), QStringLiteral("兼容模式（重编码）")}, 22);
    h->addWidget(video_mode_cb);
    bind_combobox_click_to_post(video_mode_cb);
    h->addSpacing(12);
    h->addWidget(make_label(QStringLiteral("（优先保真：不重编码；兼容模式：更稳但会重编码）"),
                            "Blue.TLabel"));
    h->addStretch(1);
    rows.add(row, 0, 6);
  }

  // 6: audio heading
  rows.add(make_label(QStringLiteral("音频文件（可多选/拖拽）："), "Blue.TLabel"), 6, 2, 0,
           Qt::AlignLeft);

  // 7: audio list, straight in the outer frame
  audio_box = make_list(6);
  rows.add(audio_box, 4, 2);

  // 8: audio buttons, and at the row's right end the pairing preview
  {
    QFrame *row = button_row(
        {{QStringLiteral("添加音频"), [this] { _add_audios(); }, &add_audios_btn},
         {QStringLiteral("添加文件夹"), [this] { _add_audio_folder(); }, &add_audio_folder_btn},
         {QStringLiteral("清空音频"), [this] { _clear_list(audio_box); }, &clear_audio_btn}});
    preview_btn = make_button(QStringLiteral("预览配对…"));
    connect(preview_btn, &QPushButton::clicked, this, &App::on_preview_pairing);
    row->layout()->addWidget(preview_btn);
    rows.add(row, 0, 8);
  }

  // 9: replacement row; Stop is the rightmost widget, the command just left of it
  {
    QFrame *row = make_frame("Blue.TFrame");
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(make_label(QStringLiteral("结尾淡出（秒）："), "Blue.TLabel"));
    fade_out_entry = make_entry("1.5", 6);
    h->addWidget(fade_out_entry);
    h->addSpacing(6);
    h->addWidget(make_label(QStringLiteral("（0 表示不淡出）"), "Blue.TLabel"));
    h->addSpacing(12);
    cb_loop = new QCheckBox(QStringLiteral("循环添加（音频循环分配）"));
    h->addWidget(cb_loop);
    h->addSpacing(10);
    cb_random = new QCheckBox(QStringLiteral("随机分配（视频随机选音频）"));
    h->addWidget(cb_random);
    // The empty label takes the spare width and pushes the two buttons after it to the right edge.
    h->addWidget(make_label(QString(), "Blue.TLabel"), 1);
    replace_btn = make_button(QStringLiteral("开始替换/添加"), 18);
    connect(replace_btn, &QPushButton::clicked, this, &App::on_replace);
    h->addWidget(replace_btn);
    h->addSpacing(6);
    stop_btn = make_button(QStringLiteral("停止"), 8);
    connect(stop_btn, &QPushButton::clicked, this, &App::on_stop);
    h->addWidget(stop_btn);
    rows.add(row, 0, 6);
  }

  // 10: progress area, which takes all spare height (the log inside it)
  {
    QFrame *area = make_frame("Blue.TFrame");
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    pbar = new QProgressBar;
    pbar->setOrientation(Qt::Horizontal);
    pbar->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until the first batch sets its own range.
    pbar->setRange(0, 1);
    pbar->setValue(0);
    v->addWidget(pbar);
    v->addSpacing(4);
    status_label = make_label(QStringLiteral("就绪"), "Blue.TLabel");
    v->addWidget(status_label, 0, Qt::AlignLeft);
    v->addSpacing(2);
    log = new QPlainTextEdit;
    log->setFrameShape(QFrame::NoFrame);
    hide_scroll_bars(log);
    log->setMinimumHeight(log->fontMetrics().lineSpacing() * 6 + 10);
    log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    v->addWidget(log, 1);
    // This is the one row with a stretch factor, which is why the spare height goes here and not
    // to the lists or buttons.
    rows.add(area, 6, 0, 1);
  }

  // 11: drag-and-drop hint
  dnd_hint = make_label(use_dnd_ ? QStringLiteral("已启用拖放（%1）").arg(DND_NAME)
                                 : QStringLiteral("未安装 %1（仍可用按钮添加）").arg(DND_NAME),
                        "Blue.TLabel");
  rows.add(dnd_hint, 4, 0, 0, Qt::AlignRight);
}

// ---------------------------------------------------------------- settings

QString App::out_dir_var() const {
  return out_dir_entry->text();
}
void App::set_out_dir_var(const QString &v) {
  out_dir_entry->setText(v);
}
QString App::extract_fmt() const {
  return extract_fmt_cb->currentText();
}
QString App::extract_bitrate() const {
  return extract_bitrate_entry->text();
}
QString App::extract_samplerate() const {
  return extract_samplerate_entry->text();
}
QString App::fade_out_var() const {
  return fade_out_entry->text();
}
bool App::loop_assign_var() const {
  return cb_loop->isChecked();
}
bool App::random_assign_var() const {
  return cb_random->isChecked();
}
bool App::auto_open_var() const {
  return cb_auto_open->isChecked();
}
bool App::skip_finished_var() const {
  return cb_skip_finished->isChecked();
}
// Returns the displayed entry itself, so rewording the entries in _build_ui changes what callers
// receive.
QString App::video_out_mode() const {
  return video_mode_cb->currentText();
}
QString App::status() const {
  return status_label->text();
}

// ----------------------------------------------------------- output folder

void App::_choose_out_dir() {
  const QString chosen = seam_->choose_folder(root, QStringLiteral("选择输出目录"));
  // An empty answer leaves the current folder as it is.
  if (!chosen.isEmpty())
    set_out_dir_var(chosen);
}

// Opens the folder named in the entry and creates it first when it is missing, parents included. A
// blank entry stands for the current folder, and a relative one is resolved against it: " clips/a
// " in /home/u becomes /home/u/clips/a.
void App::_open_out_dir() {
  QString dir = out_dir_var().trimmed();
  if (dir.isEmpty())
    dir = QDir::currentPath();
  const QString abs = QDir(dir).absolutePath();
  if (!QDir().mkpath(abs))
    return; // the window stays usable; nothing is said
  seam_->open_folder(abs);
}

// ---------------------------------------------------------------- commands

void App::on_stop() {
  // Only raises the flag and returns; the status changes later, when the last worker has reported
  // and _finish_batch runs. The flag stays up until the next _run_batch clears it.
  _stop_event->set();
}

// ------------------------------------------------------------ batch runner

bool App::_run_batch(std::vector<Job> jobs, int total) {
  if (batch_running()) {
    seam_->show_warning(
        root, QStringLiteral("提示"),
        QStringLiteral("当前任务仍在进行中，请等待完成（或点击“停止”并等待正在处理的"
                       "文件结束）后再开始新的任务。"));
    return false;
  }
  // Cleared after the check above, since clearing it for a refused start would cancel a stop that
  // the running batch has yet to obey.
  _stop_event->clear();
  // The choice is fixed at the start, so ticking or unticking the box during a batch does not
  // affect that batch.
  _auto_open_pending = auto_open_var();
  _batch_total = std::max(total, 0);
  pbar->setRange(0, std::max(_batch_total, 1)); // a range of 0..0 would show a busy bar
  pbar->setValue(0);
  _progress_count = 0;
  status_label->setText(QStringLiteral("开始处理 %1 个任务…").arg(total));
  log->clear();

  auto batch = std::make_shared<Batch>(std::move(jobs));
  // The count comes from the batch, because `jobs` has been moved from. With 4 workers and 3 jobs,
  // 3 are started; with a total of 0, none. _poll_msgs counts this number down by one for each
  // WorkerDone message.
  _workers_left = total > 0 ? std::min<int>(workers, static_cast<int>(batch->size())) : 0;
  start_workers(batch, _workers_left, _stop_event, msg_queue);
  return true;
}

// Takes all waiting messages in one go without blocking and gathers their text, so that the log is
// changed once per poll and not once per result.
void App::_poll_msgs() {
  QString appended;
  bool ended = false;
  while (std::optional<Msg> m = msg_queue->try_take()) {
    switch (m->kind) {
    case Msg::Kind::Result:
      appended += m->text + '\n';
      break;
    case Msg::Kind::Progress:
      // A message with n of 0 counts as one step, so a plain progress message needs no number.
      _progress_count += m->n != 0 ? m->n : 1;
      // Clamped because QProgressBar ignores a value outside its range, which would leave the bar
      // standing short of its end.
      pbar->setValue(std::min(_progress_count, pbar->maximum()));
      break;
    case Msg::Kind::WorkerDone:
      // With 3 workers left, the third message brings the count to 0 and ends the batch. The
      // finish is only noted here, as the queue may hold more results.
      if (--_workers_left <= 0) {
        _workers_left = 0;
        ended = true;
      }
      break;
    }
  }
  if (!appended.isEmpty()) {
    // textCursor returns a copy, so inserting through it does not clear a selection the user has
    // made in the log.
    QTextCursor c = log->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(appended);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
  }
  // Comes after the log was extended, so the stop notice stands below the last results.
  if (ended)
    _finish_batch();
  // Armed again only after the work is done, so polls cannot pile up when one takes long. It also
  // runs between batches, which lets _run_batch start without setting up a timer.
  QTimer::singleShot(POLL_INTERVAL_MS, this, &App::_poll_msgs);
}

void App::_finish_batch() {
  // A stop counts only if it left work undone: with 6 of 10 steps done the batch is shown as
  // stopped, but a stop pressed after the tenth ends as a normal finish.
  if (_stop_event->is_set() && _progress_count < _batch_total) {
    status_label->setText(QStringLiteral("已停止（已完成 %1 个，剩余跳过）").arg(_progress_count));
    QTextCursor c = log->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromUtf8(STOP_NOTICE) + '\n');
  } else {
    status_label->setText(QStringLiteral("完成"));
    // A stopped batch does not open the folder. Its pending flag may stay set, but _run_batch
    // overwrites it at the next start.
    if (_auto_open_pending) {
      _auto_open_pending = false;
      _open_out_dir();
    }
  }
  log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

} // namespace avbatch
