/*
 * Translates SoundOptions into controls and back: the constructor creates the controls,
 * show_options() fills them and options() reads them out. The music gain is optional, and
 * music_gain_set_ records whether the number shown is a choice or merely the default that follows
 * the keep-original checkbox. Since valueChanged also fires for values written by code, showing_
 * tells the handler which changes to disregard. Both lists are tied to arrays by row position, so
 * their entries and those arrays must keep the same order.
 */
#include "shell/sound_options_dialog.h"

#include "media_ops/setting_ranges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace avbatch {

namespace {

// The ducking levels in the order the list shows them.
constexpr Ducking DUCKING_ORDER[] = {Ducking::Off, Ducking::Light, Ducking::Medium,
                                     Ducking::Strong};

QDoubleSpinBox *make_spin(const SettingRange &range, const QString &suffix,
                          const char *object_name) {
  auto *spin = new QDoubleSpinBox;
  spin->setDecimals(range.decimals); // before the range, which it rounds
  spin->setRange(range.min, range.max);
  spin->setSingleStep(range.step);
  spin->setSuffix(suffix);
  spin->setObjectName(QLatin1String(object_name));
  return spin;
}

} // namespace

SoundOptionsDialog::SoundOptionsDialog(const SoundOptions &start, QWidget *parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("soundOptionsDialog"));
  setWindowTitle(QStringLiteral("声音选项"));
  create_controls();
  show_options(start);
}

void SoundOptionsDialog::create_controls() {
  keep_original_ = new QCheckBox(QStringLiteral("保留原声"));
  keep_original_->setObjectName(QStringLiteral("keepOriginalCheck"));
  keep_original_->setToolTip(
      QStringLiteral("把视频自己的声音（如讲话）和音乐混在一起，而不是用音乐替换它。"
                     "视频没有声音时只加音乐。"));
  original_gain_ = make_spin(ORIGINAL_GAIN_DB_RANGE, QStringLiteral(" dB"), "originalGainSpin");
  original_gain_->setToolTip(
      QStringLiteral("保留原声时原声的音量调整，0 dB 为原样；混合结果会自动限幅，不会爆音。"));
  music_gain_ = make_spin(MUSIC_GAIN_DB_RANGE, QStringLiteral(" dB"), "musicGainSpin");
  music_gain_->setToolTip(QStringLiteral("音乐的音量调整。未改动时：保留原声为 −12 dB，"
                                         "否则为 0 dB（原样）。"));
  ducking_ = new QComboBox;
  ducking_->setObjectName(QStringLiteral("duckingCombo"));
  // Row n stands for DUCKING_ORDER[n]; a level added or moved here has to change there too, and
  // the upper bound in options() with it.
  ducking_->addItems({QStringLiteral("关"), QStringLiteral("轻 −4 dB"), QStringLiteral("中 −8 dB"),
                      QStringLiteral("强 −14 dB")});
  ducking_->setToolTip(QStringLiteral("保留原声时，原声响起（如有人讲话）音乐就自动压低这么多，"
                                      "约 0.1 秒压下、停顿约 0.5 秒后恢复。"));
  // Keeps the plain tooltip aside. grey_own_sound_controls builds the shown one from it each time,
  // so the added remark does not pile up with every toggle.
  original_gain_->setProperty("ownTip", original_gain_->toolTip());
  ducking_->setProperty("ownTip", ducking_->toolTip());
  loudness_ = new QComboBox;
  loudness_->setObjectName(QStringLiteral("loudnessCombo"));
  // Row 0 means no loudness target. Row n after it stands for LOUDNESS_TARGETS_LUFS[n - 1], so the
  // rows must follow that array's order.
  loudness_->addItems({QStringLiteral("不处理"), QStringLiteral("−14 LUFS（短视频平台）"),
                       QStringLiteral("−16 LUFS"), QStringLiteral("−23 LUFS（广播）")});
  loudness_->setToolTip(
      QStringLiteral("把每个结果的整体响度统一到所选值（EBU R128），峰值限制在 −1 dBTP 以下。"
                     "对替换的结果和提取的 MP3/WAV 都有效。"));
  fade_in_ = make_spin(FADE_IN_SEC_RANGE, QStringLiteral(" 秒"), "fadeInSpin");
  fade_in_->setToolTip(QStringLiteral("音乐开头从无声渐强到正常音量所用的秒数；0 为不淡入。"));
  start_ = make_spin(START_SEC_RANGE, QStringLiteral(" 秒"), "musicStartSpin");
  start_->setToolTip(QStringLiteral("每个音频第一次播放时从第几秒开始（跳过前奏）；"
                                    "循环时再从头播放。"));

  auto *form = new QFormLayout;
  form->addRow(keep_original_);
  form->addRow(QStringLiteral("原声音量："), original_gain_);
  form->addRow(QStringLiteral("音乐音量："), music_gain_);
  form->addRow(QStringLiteral("闪避："), ducking_);
  form->addRow(QStringLiteral("响度统一："), loudness_);
  form->addRow(QStringLiteral("淡入秒数："), fade_in_);
  form->addRow(QStringLiteral("音乐起点秒数："), start_);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The controls were created without a parent. Installing this layout on the dialog and adding
  // the form to it makes the dialog their owner.
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // Connected before show_options runs, so ticking the box there already calls
  // follow_keep_original.
  connect(keep_original_, &QCheckBox::toggled, this, [this] { follow_keep_original(); });
  connect(music_gain_, &QDoubleSpinBox::valueChanged, this, [this] {
    if (!showing_)
      music_gain_set_ = true;
  });
}

void SoundOptionsDialog::show_options(const SoundOptions &o) {
  showing_ = true;
  // If this ticks the box, follow_keep_original runs inside the call, writes the default music
  // gain and lowers showing_ again. The steps below have to hold with showing_ already false.
  keep_original_->setChecked(o.keep_original);
  original_gain_->setValue(o.original_gain_db);
  // Set after the checkbox, whose handler may just have shown the default. Without a stored gain,
  // the default written next equals the one already shown, so no valueChanged arrives and this
  // flag stays false.
  music_gain_set_ = o.music_gain_db.has_value();
  music_gain_->setValue(
      o.music_gain_db.value_or(o.keep_original ? DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB : 0.0));
  // The level's position in DUCKING_ORDER is its row: Medium is entry 2 and selects row 2.
  ducking_->setCurrentIndex(
      int(std::distance(std::begin(DUCKING_ORDER),
                        std::find(std::begin(DUCKING_ORDER), std::end(DUCKING_ORDER), o.ducking))));
  // A stored loudness selects a row when it lies within 0.05 of a target; a match at entry 1 gives
  // row 2. One that is near no target shows as row 0.
  int loudness_row = 0;
  if (o.loudness_lufs)
    for (std::size_t i = 0; i < std::size(LOUDNESS_TARGETS_LUFS); ++i)
      if (std::abs(LOUDNESS_TARGETS_LUFS[i] - *o.loudness_lufs) < 0.05)
        loudness_row = int(i) + 1;
  loudness_->setCurrentIndex(loudness_row);
  fade_in_->setValue(o.fade_in_sec);
  start_->setValue(o.start_sec);
  // Called directly because toggled is emitted only on a change: options without the original
  // sound leave the box unticked, and no handler would grey the controls.
  grey_own_sound_controls();
  showing_ = false;
}

void SoundOptionsDialog::grey_own_sound_controls() {
  // The own sound's gain and the ducking act on the own sound alone: without
  // it they are greyed, saying why, and keep their values.
  const bool kept = keep_original_->isChecked();
  for (QWidget *w : {static_cast<QWidget *>(original_gain_), static_cast<QWidget *>(ducking_)}) {
    w->setEnabled(kept);
    const QString tip = w->property("ownTip").toString();
    w->setToolTip(kept ? tip : tip + QStringLiteral("\n（未勾选“保留原声”，此项不起作用）"));
  }
}

void SoundOptionsDialog::follow_keep_original() {
  grey_own_sound_controls();
  // A gain that was chosen, or came with the options at start, is kept when the checkbox changes.
  if (music_gain_set_)
    return;
  // Keeps the valueChanged handler from taking this default for the user's choice, which would
  // stop the gain from following the checkbox.
  showing_ = true;
  music_gain_->setValue(keep_original_->isChecked() ? DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB : 0.0);
  showing_ = false;
}

SoundOptions SoundOptionsDialog::options() const {
  SoundOptions o;
  o.keep_original = keep_original_->isChecked();
  o.original_gain_db = original_gain_->value();
  // An untouched gain is left empty instead of returning the number shown, so it remains a default
  // that depends on keep_original.
  if (music_gain_set_)
    o.music_gain_db = music_gain_->value();
  // currentIndex() is -1 when no row is selected; the clamp turns that into row 0, Ducking::Off.
  o.ducking = DUCKING_ORDER[std::clamp(ducking_->currentIndex(), 0, 3)];
  // Row 0 leaves the loudness empty. Row 2 reads entry 1, the reverse of the lookup in
  // show_options.
  if (const int row = loudness_->currentIndex(); row > 0)
    o.loudness_lufs = LOUDNESS_TARGETS_LUFS[row - 1];
  o.fade_in_sec = fade_in_->value();
  o.start_sec = start_->value();
  return o;
}

} // namespace avbatch
