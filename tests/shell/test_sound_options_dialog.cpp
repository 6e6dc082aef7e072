// The "声音选项…" dialog and the settings that remember its values.

#include "shell/sound_options_dialog.h"
#include "shell/sound_settings.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

template <typename W> W *control(const QDialog &d, const char *name) {
  W *w = d.findChild<W *>(name);
  if (!w)
    throw std::runtime_error(std::string("no control ") + name);
  return w;
}

const SoundOptions EVERY_OPTION{.keep_original = true,
                                .original_gain_db = -3,
                                .music_gain_db = -9,
                                .ducking = Ducking::Strong,
                                .loudness_lufs = -23,
                                .fade_in_sec = 1.5,
                                .start_sec = 12};

TEST(SoundOptionsDialog, ShowsTheOptionsItIsGivenAndGivesThemBack) {
  const SoundOptions cases[] = {
      {},
      EVERY_OPTION,
      {.ducking = Ducking::Light, .loudness_lufs = -14},
      {.keep_original = true, .ducking = Ducking::Medium, .loudness_lufs = -16},
  };
  for (const SoundOptions &o : cases) {
    const SoundOptionsDialog dialog(o);
    EXPECT_EQ(dialog.options(), o);
  }
  const SoundOptionsDialog dialog(EVERY_OPTION);
  EXPECT_TRUE(control<QCheckBox>(dialog, "keep_original")->isChecked());
  EXPECT_EQ(control<QComboBox>(dialog, "ducking")->currentText(), QStringLiteral("强 −14 dB"));
  EXPECT_EQ(control<QComboBox>(dialog, "loudness")->currentText(),
            QStringLiteral("−23 LUFS（广播）"));
  EXPECT_EQ(control<QDoubleSpinBox>(dialog, "music_start")->value(), 12);
}

TEST(SoundOptionsDialog, ChoicesReadAsTheUserSeesThem) {
  SoundOptionsDialog dialog({});
  auto *ducking = control<QComboBox>(dialog, "ducking");
  auto *loudness = control<QComboBox>(dialog, "loudness");
  const QStringList duck_texts{"关", "轻 −4 dB", "中 −8 dB", "强 −14 dB"};
  const Ducking levels[] = {Ducking::Off, Ducking::Light, Ducking::Medium, Ducking::Strong};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ducking->itemText(i), duck_texts[i]);
    ducking->setCurrentIndex(i);
    EXPECT_EQ(dialog.options().ducking, levels[i]);
  }
  const QStringList loudness_texts{"不处理", "−14 LUFS（短视频平台）", "−16 LUFS",
                                   "−23 LUFS（广播）"};
  const std::optional<double> targets[] = {std::nullopt, -14, -16, -23};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loudness->itemText(i), loudness_texts[i]);
    loudness->setCurrentIndex(i);
    EXPECT_EQ(dialog.options().loudness_lufs, targets[i]);
  }
}

// Until the user sets the music's gain it shows the default for the own
// sound's choice and is given as the default.
TEST(SoundOptionsDialog, MusicGainFollowsTheOwnSoundUntilSet) {
  SoundOptionsDialog dialog({});
  auto *keep = control<QCheckBox>(dialog, "keep_original");
  auto *music = control<QDoubleSpinBox>(dialog, "music_gain");
  EXPECT_EQ(music->value(), 0);
  keep->click();
  ASSERT_TRUE(keep->isChecked());
  EXPECT_EQ(music->value(), -12);
  EXPECT_FALSE(dialog.options().music_gain_db.has_value());

  music->setValue(-6);
  keep->click();
  EXPECT_EQ(music->value(), -6) << "a value the user set stays";
  EXPECT_EQ(dialog.options().music_gain_db, -6);
}

TEST(SoundOptionsDialog, EveryControlExplainsItselfInChinese) {
  const SoundOptionsDialog dialog({});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("声音选项"));
  QStringList labels;
  for (const QLabel *l : dialog.findChildren<QLabel *>())
    labels << l->text();
  for (const char *label :
       {"原声音量：", "音乐音量：", "闪避：", "响度统一：", "淡入秒数：", "音乐起点秒数："})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
  for (const char *name : {"keep_original", "original_gain", "music_gain", "ducking", "loudness",
                           "fade_in", "music_start"}) {
    const QWidget *w = control<QWidget>(dialog, name);
    EXPECT_FALSE(w->toolTip().isEmpty()) << name;
  }
}

TEST(SoundSettings, RememberTheOptionsAndNothingElse) {
  test::TempDir tmp;
  const QString file = tmp.file("avbatch.ini");
  {
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(load_sound_options(settings), SoundOptions{}) << "nothing stored yet";
    save_sound_options(settings, EVERY_OPTION);
  }
  {
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(load_sound_options(settings), EVERY_OPTION);
    for (const QString &key : settings.allKeys())
      EXPECT_TRUE(key.startsWith("sound/")) << key.toStdString();
    // The music's gain left to its default is stored as absent.
    save_sound_options(settings, {.keep_original = true});
  }
  QSettings settings(file, QSettings::IniFormat);
  EXPECT_EQ(load_sound_options(settings), SoundOptions{.keep_original = true});
  // Values that cannot be read fall back to their defaults.
  settings.setValue("sound/loudness_lufs", "loud");
  settings.setValue("sound/ducking", "huge");
  settings.setValue("sound/fade_in_sec", -4);
  const SoundOptions read = load_sound_options(settings);
  EXPECT_FALSE(read.loudness_lufs.has_value());
  EXPECT_EQ(read.ducking, Ducking::Off);
  EXPECT_EQ(read.fade_in_sec, 0);
}

} // namespace
} // namespace avbatch
