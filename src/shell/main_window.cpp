/*
 * Builds the main window out of rows of controls and connects them to the batch that works through
 * the files. The constructor makes the rows, lays them out, then sets up drops and shortcuts;
 * later steps use widgets made by earlier ones, so the order of those calls matters. The controls
 * themselves hold the user's choices, and settings() reads them together with the pairing table
 * and the sound options kept as members. A batch enters through run_batch(), reports to the
 * progress panel as jobs finish, and ends in finish_batch(). Warnings, the About box and desktop
 * notices go through the UiSeam handed to the constructor.
 */
#include "shell/main_window.h"

#include "batch/settings.h"
#include "media_files/extensions.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/job_options.h"
#include "shell/about_box.h"
#include "shell/app_icon.h"
#include "shell/desktop_notice.h"
#include "shell/input_list_panel.h"
#include "shell/output_row.h"
#include "shell/pairing_preview.h"
#include "shell/program_identity.h"
#include "shell/progress_log_panel.h"
#include "shell/sound_options_dialog.h"
#include "shell/sound_settings.h"
#include "shell/tool_search.h"
#include "shell/widget_makers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace avbatch {

namespace {

// Name of the drag-and-drop support shown in the hint under the log.
const QString DND_NAME = QStringLiteral("系统拖放");

// Used twice by create_video_mode_row(): joined with COMPAT_TIP as the combo's own tooltip, and
// alone as the tooltip of item 0.
const QString FIDELITY_TIP =
    QStringLiteral("优先保真：直接复制原视频画面，不重编码；速度快，画质不变。"
                   "个别视频可能失败，失败时请改用兼容模式。");
const QString COMPAT_TIP = QStringLiteral("兼容模式：把画面重新编码为 H.264；速度较慢，"
                                          "画质有轻微损失，但几乎所有播放器都能播放。");

// The filters only narrow what the chooser shows. Its second entry lets the user pick other files
// too, so the decision on what enters the list stays with the spec's accepts.
const QStringList VIDEO_FILTERS{
    QStringLiteral("视频 (*.mp4 *.mkv *.mov *.avi *.m4v *.wmv *.flv *.webm)"),
    QStringLiteral("所有文件 (*.*)")};
const QStringList AUDIO_FILTERS{
    QStringLiteral("音频 (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.opus *.wma)"),
    QStringLiteral("所有文件 (*.*)")};

} // namespace

// The rows are made first and joined to the window afterwards. The output row comes before both
// lists, the audio heading before the audio list that adds to it, and the audio list before the
// replacement row, whose exclusion rule needs name_check_. The progress area connects to both
// lists and the output row, so it follows them.
MainWindow::MainWindow(bool use_dnd, std::unique_ptr<UiSeam> seam)
    : use_dnd_(use_dnd), seam_(std::move(seam)) {
  setObjectName(QStringLiteral("avbatchRoot"));
  setWindowTitle(window_title());
  resize(880, 810);
  // The program's icon for every window of the program.
  QApplication::setWindowIcon(app_icon());
  // create() gives null when the style is not available; the application then keeps the style it
  // has. QApplication takes ownership of the style it is given.
  if (QStyle *fusion = QStyleFactory::create("Fusion"))
    QApplication::setStyle(fusion);
  setStyleSheet(window_style_sheet());

  batch_ = new Batch(this);
  tool_search_ = new ToolSearch(this);
  // What the search had to say of the tool it chose heads the log.
  connect(tool_search_, &ToolSearch::finished, this, [this](bool located) {
    // progress_ is read when the signal arrives, not here, where it has not been made yet: the
    // signal must not come before create_progress_area() has run. That method sets the same note
    // itself, for a result known by then.
    if (located)
      progress_->set_lead_note(ffmpeg_search_notice());
  });
  // The number of finished jobs is taken from the batch's own counts, so the window keeps no
  // second tally that could drift from it.
  connect(batch_, &Batch::job_finished, this, [this](const FinishedJob &job) {
    progress_->show_job(job, batch_->counts().finished());
  });
  connect(batch_, &Batch::finished, this, &MainWindow::finish_batch);

  create_output_row();
  create_video_list();
  extract_row_ = create_extract_row();
  video_mode_row_ = create_video_mode_row();
  audio_heading_row_ = create_audio_heading_row();
  create_audio_list();
  replace_row_ = create_replace_row();
  create_progress_area();
  lay_out_rows();
  // Has to follow lay_out_rows(): the search for line edits in take_drops() finds only widgets
  // that are already below the window.
  take_drops();
  create_shortcuts();
  // Read from the same store that edit_sound_options() writes to when its dialog is accepted.
  sound_options_ = load_sound_options(*window_settings());
}

MainWindow::~MainWindow() = default;

int MainWindow::run() {
  show();
  return QApplication::exec();
}

// ------------------------------------------------------------------- rows

void MainWindow::create_output_row() {
  // Made without a parent; it gets one when lay_out_rows() places it in the window.
  output_row_ = new OutputRow(*seam_);
}

// Needs output_row_ to exist, because the connection at the end takes the pointer as it is at that
// moment.
void MainWindow::create_video_list() {
  InputListSpec spec;
  spec.list_name = QStringLiteral("videoList");
  spec.add_files_name = QStringLiteral("addVideoFilesButton");
  spec.add_folder_name = QStringLiteral("addVideoFolderButton");
  spec.clear_name = QStringLiteral("clearVideosButton");
  spec.accepts = is_video;
  spec.files_title = QStringLiteral("选择视频文件");
  spec.folder_title = QStringLiteral("选择视频文件夹");
  spec.filters = VIDEO_FILTERS;
  spec.add_files_text = QStringLiteral("添加文件");
  spec.add_folder_text = QStringLiteral("添加文件夹");
  spec.clear_text = QStringLiteral("清空");
  spec.lines = 8;
  spec.hint = QStringLiteral("将视频拖拽到此处（或使用“添加文件/文件夹”）");
  spec.list_tip = QStringLiteral("要处理的视频。");
  spec.add_files_tip = QStringLiteral("选择视频文件加入列表（Ctrl+O）");
  spec.add_folder_tip =
      QStringLiteral("把所选文件夹及其子文件夹中的全部视频按文件名顺序加入列表（Ctrl+Shift+O）");
  spec.clear_tip = QStringLiteral("清空视频列表（不删除文件）");
  spec.count_word = QStringLiteral("视频");
  // The function reads the output folder afresh whenever the panel asks, so a folder typed or
  // suggested after start-up counts for the next addition.
  videos_ = new InputListPanel(
      spec, *seam_, this, [this] { return read_out_dir(output_row_->folder_text()); }, this);
  // Only the video list is connected here: adding audio files does not change the suggested output
  // folder.
  connect(videos_, &InputListPanel::inputs_chosen, output_row_, &OutputRow::suggest_for);
}

// Builds the extraction controls and the three commands that work on the videos. The bitrate and
// sample rate fields must have their "ownTip" property before grey_unused_extract_fields() first
// runs, since it rebuilds their tooltips from that property.
QWidget *MainWindow::create_extract_row() {
  // A grid whose column 6 takes all spare width.
  QFrame *row = make_frame(Look::Frame);
  auto *g = new QGridLayout(row);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(0);
  // Puts one widget in a grid column with its own gaps to the left and right. The grid's spacing
  // is 0, so these are the only gaps: cell(7, extract_button, 12, 6) leaves 12 pixels before the
  // button and 6 after it.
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
  cell(0, make_label(QStringLiteral("提取格式："), Look::Label), 0, 0);
  QStringList labels;
  for (AudioFormat f : audio_formats())
    labels << audio_format_label(f);
  // The labels come from audio_format_label(), and the text shown is later turned back into a
  // format by read_audio_format(). The wording of a label is therefore also input to that
  // function.
  format_combo_ = make_readonly_combo(labels, QStringLiteral("formatCombo"), 8);
  format_combo_->setCurrentText(audio_format_label(DEFAULT_AUDIO_FORMAT));
  // The field stays narrow; the list shows the longer labels whole.
  format_combo_->view()->setMinimumWidth(format_combo_->view()->sizeHintForColumn(0) + 24);
  format_combo_->setToolTip(
      QStringLiteral("提取出的音频格式：mp3 体积小；wav 为无损 PCM，体积大；"
                     "原始格式不转码，原样复制视频里的声音（最快，音质不变）；"
                     "flac 无损且比 wav 小；语音识别 WAV 为 16 kHz 单声道，供语音转文字工具使用"));
  all_tracks_check_ = new QCheckBox(QStringLiteral("所有音轨"));
  all_tracks_check_->setObjectName(QStringLiteral("allTracksCheck"));
  all_tracks_check_->setToolTip(
      QStringLiteral("视频有多条音轨（如多种语言）时，每条音轨各存一个文件："
                     "名称_音轨1.mp3、名称_音轨2_eng.mp3……；不勾选时只提取默认音轨"));
  auto *format_cell = new QWidget;
  auto *format_box = new QHBoxLayout(format_cell);
  format_box->setContentsMargins(0, 0, 0, 0);
  format_box->setSpacing(6);
  format_box->addWidget(format_combo_);
  format_box->addWidget(all_tracks_check_);
  cell(1, format_cell, 0, 12);
  cell(2, make_label(QStringLiteral("比特率："), Look::Label), 0, 0);
  bitrate_edit_ = make_entry(QString::fromUtf8(DEFAULT_BITRATE), QStringLiteral("bitrateEdit"), 8);
  bitrate_edit_->setToolTip(
      QStringLiteral("提取 MP3 的比特率，如 128k、192k、320k（也可写 192000）；"
                     "越大音质越好、文件越大。WAV 不使用此项。"));
  // Keeps the plain tooltip apart from the one displayed, which gains an extra line while the
  // field is greyed.
  bitrate_edit_->setProperty("ownTip", bitrate_edit_->toolTip());
  cell(3, bitrate_edit_, 0, 12);
  cell(4, make_label(QStringLiteral("采样率Hz："), Look::Label), 0, 0);
  sample_rate_edit_ =
      make_entry(QString::number(DEFAULT_SAMPLE_RATE), QStringLiteral("sampleRateEdit"), 8);
  sample_rate_edit_->setToolTip(
      QStringLiteral("提取音频的采样率（Hz），如 44100、48000；留空、0 或不是整数时用 44100。"));
  sample_rate_edit_->setProperty("ownTip", sample_rate_edit_->toolTip());
  cell(5, sample_rate_edit_, 0, 0);
  connect(format_combo_, &QComboBox::currentTextChanged, this,
          &MainWindow::grey_unused_extract_fields);
  // The default format was chosen before the signal was connected, so the first state of the two
  // fields has to be set by hand.
  grey_unused_extract_fields();
  QLabel *spacer = make_label(QString(), Look::Label);
  spacer->setObjectName(QStringLiteral("extractSpacer"));
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  g->addWidget(spacer, 0, 6);
  QPushButton *extract_button =
      make_button(QStringLiteral("开始提取"), QStringLiteral("extractButton"), 16);
  extract_button->setToolTip(
      QStringLiteral("把列表中每个视频的声音提取为音频文件（按提取格式、比特率和采样率）"));
  connect(extract_button, &QPushButton::clicked, this, &MainWindow::extract);
  cell(7, extract_button, 12, 6);
  QPushButton *mute_button =
      make_button(QStringLiteral("生成静音视频"), QStringLiteral("muteButton"), 16);
  mute_button->setToolTip(
      QStringLiteral("为每个视频生成没有声音的 MP4 副本（画面按“视频输出”处理）"));
  connect(mute_button, &QPushButton::clicked, this, &MainWindow::make_silent_copies);
  cell(8, mute_button, 0, 6);
  QPushButton *normalize_button =
      make_button(QStringLiteral("统一响度"), QStringLiteral("normalizeButton"), 16);
  normalize_button->setToolTip(
      QStringLiteral("把每个视频的声音统一到同一响度（“声音选项…”里的响度统一，不处理时为 "
                     "-14 LUFS），真峰值不超过 -1 dBTP；画面按“视频输出”处理，"
                     "字幕、章节和标签保留，输出 MP4"));
  connect(normalize_button, &QPushButton::clicked, this, &MainWindow::normalize_loudness);
  cell(9, normalize_button, 0, 0);
  // Sets the stretch for columns 0 to 9. A column added after the last button needs the bound
  // raised, and one inserted before the spacer moves the 6 here and in the addWidget() call above.
  for (int c = 0; c < 10; ++c)
    g->setColumnStretch(c, c == 6 ? 1 : 0);
  return row;
}

QWidget *MainWindow::create_video_mode_row() {
  QFrame *row = make_frame(Look::Frame);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  h->addWidget(make_label(QStringLiteral("视频输出："), Look::Label));
  h->addSpacing(6);
  video_mode_combo_ = make_readonly_combo(
      {QStringLiteral("优先保真（推荐）"), QStringLiteral("兼容模式（重编码）")},
      QStringLiteral("videoModeCombo"), 22);
  // Index 1 is the compatibility mode and index 0 the fidelity mode, in the order the two texts
  // are passed above. The item tooltips below rely on the same order, while settings() goes by the
  // item's text.
  video_mode_combo_->setCurrentIndex(DEFAULT_VIDEO_MODE == VideoMode::Compat ? 1 : 0);
  video_mode_combo_->setToolTip(FIDELITY_TIP + QLatin1Char('\n') + COMPAT_TIP);
  // Each mode explains itself while the drop-down list is open.
  video_mode_combo_->setItemData(0, FIDELITY_TIP, Qt::ToolTipRole);
  video_mode_combo_->setItemData(1, COMPAT_TIP, Qt::ToolTipRole);
  h->addWidget(video_mode_combo_);
  h->addSpacing(12);
  h->addWidget(
      make_label(QStringLiteral("（优先保真：不重编码；兼容模式：更稳但会重编码）"), Look::Label));
  h->addStretch(1);
  return row;
}

// The row starts with a label followed by a stretch. create_audio_list() inserts the count between
// these two by position, so anything added in front of the stretch shifts where the count lands.
QWidget *MainWindow::create_audio_heading_row() {
  // The heading at the left, the sound options at the right end.
  QFrame *row = make_frame(Look::Frame);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  h->addWidget(make_label(QStringLiteral("音频文件（可多选/拖拽）："), Look::Label));
  h->addStretch(1);
  // The replacement's choice of tracks sits with its other sound settings:
  // the replacement row has no room left at the window's width.
  add_track_check_ = new QCheckBox(QStringLiteral("保留原音轨（新增一条音轨）"));
  add_track_check_->setObjectName(QStringLiteral("addTrackCheck"));
  add_track_check_->setToolTip(
      QStringLiteral("替换时输出保留视频原有的所有音轨、字幕和章节，新声音作为新增的一条音轨"
                     "（标题“配乐”，默认播放）。\n不勾选时，输出只有新声音一条音轨。"));
  h->addWidget(add_track_check_);
  h->addSpacing(10);
  QPushButton *sound_button =
      make_button(QStringLiteral("声音选项…"), QStringLiteral("soundOptionsButton"));
  sound_button->setToolTip(QStringLiteral("替换时保留视频原声、闪避、响度统一、淡入和音乐起点；"
                                          "响度统一也用于提取的 MP3/WAV。设置会被记住。"));
  connect(sound_button, &QPushButton::clicked, this, &MainWindow::edit_sound_options);
  h->addWidget(sound_button);
  return row;
}

// Besides the audio list itself, this fills in the heading row made earlier and extends the
// panel's button row with the pairing controls. The spec has no hint, so the list stands without a
// card and the window has to place the count label itself.
void MainWindow::create_audio_list() {
  InputListSpec spec;
  spec.list_name = QStringLiteral("audioList");
  spec.add_files_name = QStringLiteral("addAudioFilesButton");
  spec.add_folder_name = QStringLiteral("addAudioFolderButton");
  spec.clear_name = QStringLiteral("clearAudiosButton");
  spec.accepts = is_audio;
  spec.files_title = QStringLiteral("选择音频文件");
  spec.folder_title = QStringLiteral("选择音频文件夹");
  spec.filters = AUDIO_FILTERS;
  spec.add_files_text = QStringLiteral("添加音频");
  spec.add_folder_text = QStringLiteral("添加文件夹");
  spec.clear_text = QStringLiteral("清空音频");
  spec.lines = 6;
  spec.list_tip = QStringLiteral("用于替换/添加的音频。替换时音频与视频都按文件名自然顺序"
                                 "（如 2 在 10 之前）排列后配对，与列表中的先后无关。");
  spec.add_files_tip = QStringLiteral("选择音频文件加入列表");
  spec.add_folder_tip = QStringLiteral("把所选文件夹及其子文件夹中的全部音频按文件名顺序加入列表");
  spec.clear_tip = QStringLiteral("清空音频列表（不删除文件）");
  spec.count_word = QStringLiteral("音频");
  audios_ = new InputListPanel(
      spec, *seam_, this, [this] { return read_out_dir(output_row_->folder_text()); }, this);
  // Beside the heading "音频文件（可多选/拖拽）：".
  auto *heading = static_cast<QHBoxLayout *>(audio_heading_row_->layout());
  // The layout holds the label at 0 and the stretch at 1. The spacing goes in at 1 and pushes the
  // stretch to 2; the count then goes in at 2 and pushes it to 3. The count thus sits 12 pixels
  // after the heading, with the stretch still behind it.
  heading->insertSpacing(1, 12);
  heading->insertWidget(2, audios_->count_label());
  // At the right end of the audio buttons row: the plan of the replacement.
  QPushButton *preview_button =
      make_button(QStringLiteral("预览配对…"), QStringLiteral("previewPairingButton"));
  preview_button->setToolTip(
      QStringLiteral("先看“开始替换/添加”的计划：每个视频配哪个音频、音频如何"
                     "循环或截断、输出文件名；可按所示计划直接开始。"));
  connect(preview_button, &QPushButton::clicked, this, &MainWindow::preview_pairing);
  // Left of it, the third way of pairing and the pairing table in use: the
  // replacement row has no room left at the window's width.
  auto *buttons = static_cast<QHBoxLayout *>(audios_->button_row()->layout());
  pair_table_label_ = make_label(QString(), Look::Label);
  pair_table_label_->setObjectName(QStringLiteral("pairTableLabel"));
  // The gap of 12 is the label's own margin rather than spacing in the layout, so it disappears
  // along with the label while that is hidden.
  pair_table_label_->setContentsMargins(0, 0, 12, 0);
  pair_table_label_->hide();
  buttons->addWidget(pair_table_label_);
  name_check_ = new QCheckBox(QStringLiteral("按文件名配对"));
  name_check_->setObjectName(QStringLiteral("nameCheck"));
  name_check_->setToolTip(
      QStringLiteral("每个视频配文件名相同的音频（不计扩展名、大小写、全角半角、空格和 _ - .，"
                     "如 clip_01.mp4 配 Clip 01.wav）；同名的有几个时，先取与视频同一文件夹的，"
                     "再按文件名顺序取第一个。\n没有同名音频的视频不处理。\n"
                     "与“循环添加”“随机分配”只能选一个。"));
  buttons->addWidget(name_check_);
  buttons->addSpacing(12);
  buttons->addWidget(preview_button);
  // Both entries act on pair_table_: the first imports a table, and the second is offered only
  // while one is held.
  audios_->add_menu_entry(QStringLiteral("导入配对表…"), [this] { import_pair_table(); });
  audios_->add_menu_entry(
      QStringLiteral("不再使用配对表"), [this] { drop_pair_table(); },
      [this] { return pair_table_.has_value(); });
}

// Also sets up how the three pairing boxes affect each other. name_check_ must exist already,
// because create_pairing_exclusion() connects to it.
QWidget *MainWindow::create_replace_row() {
  // Stop is the rightmost widget, the command just left of it.
  QFrame *row = make_frame(Look::Frame);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  h->addWidget(make_label(QStringLiteral("结尾淡出（秒）："), Look::Label));
  fade_out_edit_ =
      make_entry(QString::number(DEFAULT_FADE_OUT_SEC), QStringLiteral("fadeOutEdit"), 6);
  fade_out_edit_->setToolTip(
      QStringLiteral("新音频结尾淡出的秒数，可带小数；0 表示不淡出；不是数字时按 1.5 秒。"
                     "视频不长于此时长时不淡出。"));
  h->addWidget(fade_out_edit_);
  h->addSpacing(6);
  h->addWidget(make_label(QStringLiteral("（0 表示不淡出）"), Look::Label));
  h->addSpacing(12);
  loop_check_ = new QCheckBox(QStringLiteral("循环添加（音频循环分配）"));
  loop_check_->setObjectName(QStringLiteral("loopCheck"));
  loop_check_->setToolTip(
      QStringLiteral("音频比视频少时，依次循环使用音频（用完最后一个再从第一个开始），"
                     "每个视频都会处理。\n不勾选时，超出音频数量的视频不处理。\n"
                     "同时勾选“随机分配”时按随机分配。"));
  h->addWidget(loop_check_);
  h->addSpacing(10);
  random_check_ = new QCheckBox(QStringLiteral("随机分配（视频随机选音频）"));
  random_check_->setObjectName(QStringLiteral("randomCheck"));
  random_check_->setToolTip(QStringLiteral("每个视频随机选一个音频：音频不少于视频时各不相同；"
                                           "音频较少时可重复使用，每个视频都会处理。\n"
                                           "勾选后“循环添加”不起作用。"));
  h->addWidget(random_check_);
  create_pairing_exclusion();
  // Under random pairing the cyclic box has no effect: it says so, greyed,
  // and keeps its tick for when random pairing is off again.
  const QString loop_tip = loop_check_->toolTip();
  // The tooltip is rebuilt from the captured original each time, so the added line never piles up.
  // Since the greyed box keeps its tick, settings() can report cyclic and random as true together.
  connect(random_check_, &QCheckBox::toggled, loop_check_, [this, loop_tip](bool random) {
    loop_check_->setEnabled(!random);
    loop_check_->setToolTip(
        random ? loop_tip + QStringLiteral("\n（已勾选“随机分配”，此项不起作用）") : loop_tip);
  });
  // An empty label with stretch 1 takes the spare width and pushes the command and Stop to the
  // right end.
  h->addWidget(make_label(QString(), Look::Label), 1);
  QPushButton *replace_button =
      make_button(QStringLiteral("开始替换/添加"), QStringLiteral("replaceButton"), 18);
  replace_button->setToolTip(
      QStringLiteral("给每个视频换上（或添加）配对的音频：音频按视频时长循环或截断，输出 MP4。"
                     "原视频的声音默认不保留；在“声音选项…”中勾选“保留原声”可与音乐混在一起。"));
  connect(replace_button, &QPushButton::clicked, this, &MainWindow::replace_audio);
  h->addWidget(replace_button);
  h->addSpacing(6);
  QPushButton *stop_button = make_button(QStringLiteral("停止"), QStringLiteral("stopButton"), 8);
  stop_button->setToolTip(QStringLiteral("不再开始新的文件；正在处理的文件会处理完。"));
  connect(stop_button, &QPushButton::clicked, this, &MainWindow::stop);
  h->addWidget(stop_button);
  return row;
}

// Call this once all three boxes exist. The handlers act only on a tick being set, which keeps
// them from calling each other in circles: with random ticked, ticking 按文件名配对 unticks random,
// whose toggled(false) returns at once in the second handler and leaves the new tick alone.
void MainWindow::create_pairing_exclusion() {
  // Radio-like: 按文件名配对 against the other two, and a box ticked ends
  // the table. The other two keep their own rule between them (random wins
  // when both are ticked).
  connect(name_check_, &QCheckBox::toggled, this, [this](bool on) {
    if (!on)
      return;
    // setChecked() emits toggled only when the state changes, so a box already clear causes
    // nothing. Unticking random also enables the cyclic box again, through the connection made in
    // create_replace_row().
    loop_check_->setChecked(false);
    random_check_->setChecked(false);
    drop_pair_table();
  });
  for (QCheckBox *box : {loop_check_, random_check_})
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
      if (!on)
        return;
      name_check_->setChecked(false);
      drop_pair_table();
    });
}

void MainWindow::create_progress_area() {
  progress_ = new ProgressLogPanel;
  // What the search at start-up had to say of the tool it chose.
  progress_->set_lead_note(ffmpeg_search_notice());
  connect(progress_, &ProgressLogPanel::open_output_folder_requested, this,
          &MainWindow::open_out_dir);
  // progress_ is the context object of these connections, so they end when the panel is destroyed
  // and the handlers cannot run after it.
  for (InputListPanel *list : {videos_, audios_})
    connect(list, &InputListPanel::repeats_left_out, progress_, [this](int count) {
      progress_->append_note(QStringLiteral("已在列表中的 %1 个文件没有重复加入").arg(count));
    });
  connect(output_row_, &OutputRow::open_failed, progress_, [this](const QString &folder) {
    progress_->append_note(
        QStringLiteral("无法打开文件夹：%1（没有可用的文件管理器）").arg(folder));
  });
}

QWidget *MainWindow::create_dnd_hint() {
  QLabel *hint = make_label(use_dnd_ ? QStringLiteral("已启用拖放（%1）").arg(DND_NAME)
                                     : QStringLiteral("未安装 %1（仍可用按钮添加）").arg(DND_NAME),
                            Look::Label);
  hint->setObjectName(QStringLiteral("dndHint"));
  return hint;
}

// Rows made without a parent come under the window here. The output row, both lists and the other
// rows must have been made before, since the pointers are used directly.
void MainWindow::lay_out_rows() {
  auto *outer_layout = new QVBoxLayout(this);
  outer_layout->setContentsMargins(0, 0, 0, 0);
  QFrame *outer = make_frame(Look::Frame);
  outer_layout->addWidget(outer);
  auto *outer_v = new QVBoxLayout(outer);
  outer_v->setContentsMargins(10, 10, 10, 10);
  // The widgets join the window in this order, which is also the order Tab
  // walks them: from the top, left to right within a row.
  RowStack rows(outer_v);
  rows.add(output_row_, 0, 8);
  rows.add(videos_->list_area(), 0, 0);
  rows.add(videos_->button_row(), 8, 8);
  rows.add(extract_row_, 0, 6);
  rows.add(video_mode_row_, 0, 6);
  rows.add(audio_heading_row_, 6, 2);
  rows.add(audios_->list_area(), 4, 2);
  rows.add(audios_->button_row(), 0, 8);
  rows.add(replace_row_, 0, 6);
  rows.add(progress_, 6, 0, 1); // takes all spare height, the log inside it
  rows.add(create_dnd_hint(), 4, 0, 0, Qt::AlignRight);
}

// The loop turns drops off for every line edit in the window, the output row's included, so the
// calls that make drop targets come after it. With use_dnd_ false the text fields still refuse
// drops and no target is set up.
void MainWindow::take_drops() {
  // Only the two lists and the output folder take drops; the other text
  // fields would otherwise take dropped text as typing.
  for (QLineEdit *e : findChildren<QLineEdit *>())
    e->setAcceptDrops(false);
  if (!use_dnd_)
    return;
  videos_->take_drops();
  audios_->take_drops();
  output_row_->take_drops();
}

// Ctrl+O adds videos and Ctrl+Shift+O a video folder, as the buttons of the
// video row do; F1 shows the About box.
void MainWindow::create_shortcuts() {
  const struct {
    QKeySequence keys;
    std::function<void()> action;
  } shortcuts[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { videos_->add_files(); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { videos_->add_folder(); }},
      {QKeySequence(Qt::Key_F1), [this] { show_about(); }},
  };
  // connect() stores its own copy of each action, so the local array may go when the method
  // returns. The shortcuts are children of the window.
  for (const auto &s : shortcuts) {
    auto *shortcut = new QShortcut(s.keys, this);
    connect(shortcut, &QShortcut::activated, this, s.action);
  }
}

// Runs once while the row is built and again at each change of format. It alters only the enabled
// state and the tooltip: the typed text stays, is still read by settings(), and is usable again
// once a format that takes it is chosen.
void MainWindow::grey_unused_extract_fields() {
  const AudioFormat format = read_audio_format(format_combo_->currentText());
  const QString label = audio_format_label(format);
  auto grey = [&](QLineEdit *field, bool used) {
    field->setEnabled(used);
    const QString tip = field->property("ownTip").toString();
    // arg() applies to the added line alone, before it is joined to the tip, so a percent sign in
    // the tip itself is not taken for a placeholder.
    field->setToolTip(
        used ? tip : tip + QStringLiteral("\n（提取格式为“%1”时，此项不起作用）").arg(label));
  };
  grey(bitrate_edit_, format_takes_bitrate(format));
  grey(sample_rate_edit_, format_takes_sample_rate(format));
}

// --------------------------------------------------------------- settings

WindowSettings MainWindow::settings() const {
  // The initialisers have to stay in the order in which WindowSettings declares its fields. The
  // bitrate is passed on exactly as typed, whereas the folder, format, sample rate, mode and fade
  // go through their read_ functions first. An empty table means that no pairing table is in use.
  return {.out_dir = read_out_dir(output_row_->folder_text()),
          .format = read_audio_format(format_combo_->currentText()),
          .all_tracks = all_tracks_check_->isChecked(),
          .bitrate = bitrate_edit_->text(),
          .sample_rate = read_samplerate(sample_rate_edit_->text()),
          .mode = read_video_mode(video_mode_combo_->currentText()),
          .fade_out_sec = read_fade_out(fade_out_edit_->text()),
          .cyclic = loop_check_->isChecked(),
          .random = random_check_->isChecked(),
          .by_name = name_check_->isChecked(),
          .table = pair_table_,
          .add_track = add_track_check_->isChecked(),
          .open_when_done = output_row_->opens_when_done(),
          .finished = output_row_->skips_finished() ? FinishedOutputs::Skip : FinishedOutputs::Redo,
          .keep_dates = output_row_->keeps_dates(),
          .keep_tree = output_row_->keeps_tree(),
          .sound = sound_options_};
}

// ------------------------------------------------------------------ batch

void MainWindow::stop() {
  batch_->stop();
}

// Starts the jobs and returns true, or shows a warning and returns false when a batch is still
// running. In the second case the jobs are dropped and the running batch, its panel and its
// remembered choices stay untouched.
bool MainWindow::run_batch(std::vector<Job> jobs) {
  if (batch_running()) {
    seam_->show_warning(
        this, QStringLiteral("提示"),
        QStringLiteral("当前任务仍在进行中，请等待完成（或点击“停止”并等待正在处理的"
                       "文件结束）后再开始新的任务。"));
    return false;
  }
  // Both values are fixed at the start, so changing the box or the folder during the run does not
  // alter whether the folder opens at the end or which path the desktop notice names.
  open_when_done_ = output_row_->opens_when_done();
  batch_folder_ = output_row_->absolute_folder();
  // Comes before start(), so the panel is ready for the first report, and also because the size
  // has to be read before the jobs are moved away.
  progress_->begin(static_cast<int>(jobs.size()));
  batch_->start(std::move(jobs));
  return true;
}

// Closes the run: the panel is ended first and then shows the counts, a desktop notice follows if
// the user is in another window, and the folder may open last.
void MainWindow::finish_batch(const BatchCounts &counts, bool stopped) {
  progress_->end(counts, stopped);
  const QString counted =
      batch_end_notice_text(counts.done, counts.failed, counts.skipped, stopped);
  progress_->show_counts(counted);
  // The counts text is the same as in the panel. The folder path is filled in last, so a "%1"
  // within a folder name is left as it is. The third argument is empty when nothing was done: 0
  // done and 3 failed still names the folder in the text but passes none along.
  if (!isActiveWindow())
    seam_->notify_desktop(
        counted,
        QStringLiteral("失败 %1 个文件\n输出目录：%2").arg(counts.failed).arg(batch_folder_),
        counts.done > 0 ? batch_folder_ : QString());
  // Only a batch that wrote something opens its folder: after nothing but
  // failures there is nothing to see.
  if (!stopped && open_when_done_ && counts.done > 0) {
    // Spends the choice made for this batch; run_batch() sets it again for the next one.
    open_when_done_ = false;
    open_out_dir();
  }
}

void MainWindow::open_out_dir() {
  output_row_->open_folder();
}

void MainWindow::show_about() {
  seam_->show_about(this, QString::fromUtf8(ABOUT_TITLE), about_text());
}

// Cancelling leaves both the options in use and the stored ones as they were, since only accepted
// is handled.
void MainWindow::edit_sound_options() {
  // Over the window, without blocking it: the batch's reports keep coming.
  auto *dialog = new SoundOptionsDialog(sound_options_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so the result is collected in this handler. The dialog can still be
  // read here: WA_DeleteOnClose deletes it later, from the event loop. The new options reach the
  // next call of settings() and are saved for the next start.
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    sound_options_ = dialog->options();
    save_sound_options(*window_settings(), sound_options_);
  });
  dialog->open();
}

} // namespace avbatch
