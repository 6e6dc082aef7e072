// Short tooltips on the controls whose meaning a first-time user could
// misread. Each says what the control does, not how it looks.

#include "shell/app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace avbatch {

namespace {

// Shown in two places: as the first half of the video mode control's own tooltip and as the
// tooltip of item 0 in its list. It has to read well both alone and followed by a line break and
// COMPAT_TIP.
const QString FIDELITY_TIP =
    QStringLiteral("优先保真：直接复制原视频画面，不重编码；速度快，画质不变。"
                   "个别视频可能失败，失败时请改用兼容模式。");
const QString COMPAT_TIP = QStringLiteral("兼容模式：把画面重新编码为 H.264；速度较慢，"
                                          "画质有轻微损失，但几乎所有播放器都能播放。");

// Appended to the tooltips of both the video list and the audio list, directly after a finished
// sentence. It must start as a sentence of its own and stay true of both lists.
const QString LIST_EDITING_TIP = QStringLiteral(
    "可多选（Shift / Ctrl）；按 Delete 键或右键“移除所选”删除所选行，文件本身不受影响。");

} // namespace

// Needs the widgets in the table to exist already, since their pointers are copied here and used
// without a null check. The items of video_mode_cb must be filled in too: setItemData on a row
// that does not exist does nothing, so that mode would silently lack its tooltip.
void App::_add_tooltips() {
  const struct {
    QWidget *widget;
    // Qt decides from the text itself whether a tooltip is plain or rich text. The line breaks in
    // some tips show only while the text stays plain; markup in one would fold them into spaces.
    QString tip;
  } tips[] = {
      {out_dir_entry, QStringLiteral("处理结果保存到此文件夹，不存在时自动创建。"
                                     "添加视频时会自动改为视频所在文件夹下的 output。")},
      {browse_btn, QStringLiteral("选择输出目录")},
      {open_dir_btn, QStringLiteral("在文件管理器中打开输出目录（不存在时先创建）")},
      {cb_auto_open, QStringLiteral("整批处理完成后自动打开输出目录；按“停止”跳过了文件时不打开。"
                                    "以开始处理时的勾选为准。")},
      {cb_skip_finished,
       QStringLiteral("续跑中断的一批：输出文件夹里已有同一视频的完整结果（能正常打开、"
                      "时长相符）时不再处理，日志记为“跳过（已完成）”，不另存 _1 副本。"
                      "不完整的文件不算，照常处理。")},
      {vlist_main, QStringLiteral("要处理的视频。") + LIST_EDITING_TIP},
      {add_files_btn, QStringLiteral("选择视频文件加入列表（Ctrl+O）")},
      {add_folder_btn,
       QStringLiteral("把所选文件夹及其子文件夹中的全部视频按文件名顺序加入列表（Ctrl+Shift+O）")},
      {clear_btn, QStringLiteral("清空视频列表（不删除文件）")},
      {extract_fmt_cb, QStringLiteral("提取出的音频格式：mp3 体积小；wav 为无损 PCM，体积大")},
      {extract_bitrate_entry,
       QStringLiteral("提取 MP3 的比特率，如 128k、192k、320k（也可写 192000）；"
                      "越大音质越好、文件越大。WAV 不使用此项。")},
      {extract_samplerate_entry,
       QStringLiteral("提取音频的采样率（Hz），如 44100、48000；留空、0 或不是整数时用 44100。")},
      {extract_btn,
       QStringLiteral("把列表中每个视频的声音提取为音频文件（按提取格式、比特率和采样率）")},
      {mute_btn, QStringLiteral("为每个视频生成没有声音的 MP4 副本（画面按“视频输出”处理）")},
      {video_mode_cb, FIDELITY_TIP + QLatin1Char('\n') + COMPAT_TIP},
      {audio_box, QStringLiteral("用于替换/添加的音频。替换时音频与视频都按文件名自然顺序"
                                 "（如 2 在 10 之前）排列后配对，与列表中的先后无关。") +
                      LIST_EDITING_TIP},
      {add_audios_btn, QStringLiteral("选择音频文件加入列表")},
      {add_audio_folder_btn,
       QStringLiteral("把所选文件夹及其子文件夹中的全部音频按文件名顺序加入列表")},
      {clear_audio_btn, QStringLiteral("清空音频列表（不删除文件）")},
      {preview_btn, QStringLiteral("先看“开始替换/添加”的计划：每个视频配哪个音频、音频如何"
                                   "循环或截断、输出文件名；可按所示计划直接开始。")},
      {fade_out_entry,
       QStringLiteral("新音频结尾淡出的秒数，可带小数；0 表示不淡出；不是数字时按 1.5 秒。"
                      "视频不长于此时长时不淡出。")},
      {cb_loop, QStringLiteral("音频比视频少时，依次循环使用音频（用完最后一个再从第一个开始），"
                               "每个视频都会处理。\n不勾选时，超出音频数量的视频不处理。\n"
                               "同时勾选“随机分配”时按随机分配。")},
      {cb_random, QStringLiteral("每个视频随机选一个音频：音频不少于视频时各不相同；"
                                 "音频较少时可重复使用，每个视频都会处理。\n"
                                 "勾选后“循环添加”不起作用。")},
      {replace_btn, QStringLiteral("给每个视频换上（或添加）配对的音频：音频按视频时长循环或截断，"
                                   "原视频的声音不保留，输出 MP4。")},
      {stop_btn, QStringLiteral("不再开始新的文件；正在处理的文件会处理完。")},
      {log, QStringLiteral("每个文件一行处理结果。可选中后复制（Ctrl+A 全选，Ctrl+C 复制）；"
                           "右键可复制或打开输出目录。")},
  };
  for (const auto &t : tips)
    t.widget->setToolTip(t.tip);
  // Each mode explains itself while the drop-down list is open.
  video_mode_cb->setItemData(0, FIDELITY_TIP, Qt::ToolTipRole);
  // Rows are addressed by position, so 0 and 1 have to follow the order in which the modes were
  // added to the box; reordering them there would swap the explanations.
  video_mode_cb->setItemData(1, COMPAT_TIP, Qt::ToolTipRole);
}

} // namespace avbatch
