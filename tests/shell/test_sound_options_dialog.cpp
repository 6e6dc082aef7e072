// The "声音选项…" button and dialog, and the settings that remember its
// values.

#include "shell/sound_options_dialog.h"
#include "shell/sound_settings.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace avbatch {
namespace {

// Follows the sound options along their whole path: into the dialog and out through options(),
// into QSettings and back, and from an accepted dialog to the window's settings and the next
// window. SoundOptions is compared as a whole at each stop, so EVERY_OPTION gives each field it
// names a value other than its default, and a field lost on the way shows up as a difference. The
// tests that use the window's own store share it, so their fixture empties it around each test.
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
  // Three of the cases leave the music's gain unset. They pass only if options() gives back an
  // empty value although the spin box has to show some number.
  for (const SoundOptions &o : cases) {
    const SoundOptionsDialog dialog(o);
    EXPECT_EQ(dialog.options(), o);
  }
  const SoundOptionsDialog dialog(EVERY_OPTION);
  EXPECT_TRUE(child<QCheckBox>(dialog, "keepOriginalCheck")->isChecked());
  EXPECT_EQ(child<QComboBox>(dialog, "duckingCombo")->currentText(), QStringLiteral("强 −14 dB"));
  EXPECT_EQ(child<QComboBox>(dialog, "loudnessCombo")->currentText(),
            QStringLiteral("−23 LUFS（广播）"));
  EXPECT_EQ(child<QDoubleSpinBox>(dialog, "musicStartSpin")->value(), 12);
}

TEST(SoundOptionsDialog, ChoicesReadAsTheUserSeesThem) {
  SoundOptionsDialog dialog({});
  auto *ducking = child<QComboBox>(dialog, "duckingCombo");
  auto *loudness = child<QComboBox>(dialog, "loudnessCombo");
  const QStringList duck_texts{"关", "轻 −4 dB", "中 −8 dB", "强 −14 dB"};
  const Ducking levels[] = {Ducking::Off, Ducking::Light, Ducking::Medium, Ducking::Strong};
  // The position in the list is what ties a text to its level, so both are checked at the same
  // index. options() is read after each change without accepting the dialog: it reflects the
  // controls as they stand.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ducking->itemText(i), duck_texts[i]);
    ducking->setCurrentIndex(i);
    EXPECT_EQ(dialog.options().ducking, levels[i]);
  }
  const QStringList loudness_texts{"不处理", "−14 LUFS（短视频平台）", "−16 LUFS",
                                   "−23 LUFS（广播）"};
  // The first entry, 不处理, has to come back as no value at all, not as 0 LUFS.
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
  auto *keep = child<QCheckBox>(dialog, "keepOriginalCheck");
  auto *music = child<QDoubleSpinBox>(dialog, "musicGainSpin");
  EXPECT_EQ(music->value(), 0);
  keep->click();
  ASSERT_TRUE(keep->isChecked());
  // Ticking the box moves the shown default from 0 to -12, yet the option stays empty: the number
  // on show is not taken for a choice of the user.
  EXPECT_EQ(music->value(), -12);
  EXPECT_FALSE(dialog.options().music_gain_db.has_value());

  // -6 is neither of the two defaults, 0 and -12, so if the next click, which unticks the box,
  // brought a default back, it would be seen.
  music->setValue(-6);
  keep->click();
  EXPECT_EQ(music->value(), -6) << "a value the user set stays";
  EXPECT_EQ(dialog.options().music_gain_db, -6);
}

// A control that has no effect says so, greyed, and keeps its value: the own
// sound's gain and the ducking without the own sound; in the window, the
// cyclic box under random pairing.
TEST(SoundOptionsDialog, ControlsWithoutEffectAreGreyedAndSayWhy) {
  // The own sound is off here while its gain and the ducking hold values, the state in which both
  // controls must be greyed without losing them.
  SoundOptionsDialog dialog(SoundOptions{.original_gain_db = -3, .ducking = Ducking::Medium});
  auto *keep = dialog.findChild<QCheckBox *>("keepOriginalCheck");
  auto *gain = dialog.findChild<QDoubleSpinBox *>("originalGainSpin");
  auto *duck = dialog.findChild<QComboBox *>("duckingCombo");
  // The first pass changes nothing, since the box starts unticked, and so checks the state the
  // constructor set up. The other two check the switch in each direction.
  for (const bool kept : {false, true, false}) {
    keep->setChecked(kept);
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (QWidget *w : {static_cast<QWidget *>(gain), static_cast<QWidget *>(duck)}) {
      EXPECT_EQ(w->isEnabled(), kept) << w->objectName().toStdString();
      EXPECT_EQ(w->toolTip().contains(QStringLiteral("未勾选“保留原声”")), !kept);
    }
  }
  // The last pass left the box unticked, so these values are read from greyed controls.
  EXPECT_EQ(dialog.options().original_gain_db, -3);
  EXPECT_EQ(dialog.options().ducking, Ducking::Medium);

  test::TestWindow w;
  auto *loop = child<QCheckBox>(w.app, "loopCheck");
  auto *random = child<QCheckBox>(w.app, "randomCheck");
  // Ticked before random pairing disables it, so that the tick can be looked for once the box is
  // enabled again.
  loop->setChecked(true);
  random->setChecked(true);
  EXPECT_FALSE(loop->isEnabled());
  EXPECT_TRUE(loop->toolTip().contains(QStringLiteral("已勾选“随机分配”")));
  random->setChecked(false);
  EXPECT_TRUE(loop->isEnabled());
  EXPECT_TRUE(loop->isChecked());
  EXPECT_FALSE(loop->toolTip().contains(QStringLiteral("已勾选“随机分配”")));
  // The command's tooltip no longer says the own sound is never kept.
  EXPECT_TRUE(
      child<QPushButton>(w.app, "replaceButton")->toolTip().contains(QStringLiteral("保留原声")));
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
  for (const char *name : {"keepOriginalCheck", "originalGainSpin", "musicGainSpin", "duckingCombo",
                           "loudnessCombo", "fadeInSpin", "musicStartSpin"}) {
    const QWidget *w = child<QWidget>(dialog, name);
    EXPECT_FALSE(w->toolTip().isEmpty()) << name;
  }
}

TEST(SoundSettings, RememberTheOptionsAndNothingElse) {
  test::TempDir tmp;
  const QString file = tmp.file("avbatch.ini");
  {
    // Each block has its own QSettings, whose destructor writes pending changes to the file before
    // the next block opens it.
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
  // EVERY_OPTION was stored before this save, so equality also shows that the old values, such as
  // the music's gain of -9, were replaced or removed.
  EXPECT_EQ(load_sound_options(settings), SoundOptions{.keep_original = true});
  // Values that cannot be read fall back to their defaults.
  settings.setValue("sound/loudness_lufs", "loud");
  settings.setValue("sound/ducking", "huge");
  // Unlike the two texts above, -4 does parse as a number; it is refused for its value and reads
  // as 0.
  settings.setValue("sound/fade_in_sec", -4);
  const SoundOptions read = load_sound_options(settings);
  EXPECT_FALSE(read.loudness_lufs.has_value());
  EXPECT_EQ(read.ducking, Ducking::Off);
  EXPECT_EQ(read.fade_in_sec, 0);
}

// A window whose remembered sound options start empty and are left empty.
class SoundOptionsButton : public ::testing::Test {
protected:
  // clear() drops every key in the store, not only those under "sound/". It runs before a test
  // builds its window, because a new window takes up the remembered options.
  SoundOptionsButton() { window_settings()->clear(); }
  ~SoundOptionsButton() override { window_settings()->clear(); }

  static std::unique_ptr<test::TestWindow> window() {
    auto w = std::make_unique<test::TestWindow>();
    // A fixed size set before showing gives the geometry checks the same layout to measure each
    // time.
    w->app.resize(880, 810);
    w->show();
    return w;
  }
  // The dialog the button opened, over the window and not blocking it.
  static SoundOptionsDialog *open_dialog(MainWindow &w) {
    // click() has to return while the dialog is still open, or the lines below could not reach it.
    // The dialog is looked up among the window's children, so callers get a borrowed pointer and
    // fetch it anew for each opening.
    child<QPushButton>(w, "soundOptionsButton")->click();
    QApplication::processEvents();
    SoundOptionsDialog *dialog = child<SoundOptionsDialog>(w, "soundOptionsDialog");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    return dialog;
  }
};

// At the right end of the row of "音频文件（可多选/拖拽）：", above the
// audio list, with its tooltip.
TEST_F(SoundOptionsButton, SitsAtTheRightEndOfTheAudioHeading) {
  const auto w = window();
  const QPushButton *button = child<QPushButton>(w->app, "soundOptionsButton");
  EXPECT_EQ(button->text(), QStringLiteral("声音选项…"));
  EXPECT_FALSE(button->toolTip().isEmpty());
  const QLabel *heading = nullptr;
  // The heading is found by its text; if no label matches, the pointer stays null and the
  // assertion ends the test before it is used.
  for (const QLabel *l : w->app.findChildren<QLabel *>())
    if (l->text() == QStringLiteral("音频文件（可多选/拖拽）："))
      heading = l;
  ASSERT_NE(heading, nullptr);
  const QRect b = w->geom(button), h = w->geom(heading);
  const QRect list = w->geom(child<QListWidget>(w->app, "audioList"));
  // Two boxes share a row when their vertical spans overlap: each must begin above the other's
  // end. This allows the button and the label to differ in height.
  EXPECT_LT(b.top(), h.bottom());
  EXPECT_GT(b.bottom(), h.top()) << "one row";
  EXPECT_LT(h.right(), b.left());
  EXPECT_NEAR(b.right(), list.right(), 12) << "the right end";
  EXPECT_LT(b.bottom(), list.top());
}

// Accepted, the dialog's values become the window's and are remembered by
// the next window; cancelled, nothing changes.
TEST_F(SoundOptionsButton, AcceptedValuesAreKeptAndRemembered) {
  {
    const auto w = window();
    EXPECT_EQ(w->app.settings().sound, SoundOptions{});
    SoundOptionsDialog *dialog = open_dialog(w->app);
    child<QCheckBox>(*dialog, "keepOriginalCheck")->setChecked(true);
    // Index 2 is Medium here, and index 1 in the next list is -14 LUFS, in the order
    // ChoicesReadAsTheUserSeesThem pins down.
    child<QComboBox>(*dialog, "duckingCombo")->setCurrentIndex(2);
    child<QComboBox>(*dialog, "loudnessCombo")->setCurrentIndex(1);
    child<QDoubleSpinBox>(*dialog, "fadeInSpin")->setValue(2);
    dialog->accept();
    QApplication::processEvents();
    const SoundOptions chosen{
        .keep_original = true, .ducking = Ducking::Medium, .loudness_lufs = -14, .fade_in_sec = 2};
    EXPECT_EQ(w->app.settings().sound, chosen);

    dialog = open_dialog(w->app);
    EXPECT_EQ(dialog->options(), chosen) << "the dialog shows the window's values";
    // A real change before the cancel; without it, a reject() that wrongly applied the values
    // would go unnoticed.
    child<QCheckBox>(*dialog, "keepOriginalCheck")->setChecked(false);
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(w->app.settings().sound, chosen) << "cancelled";
  }
  // The first window is gone by now, so these values can only come from the store. The parentheses
  // keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(window()->app.settings().sound, (SoundOptions{.keep_original = true,
                                                          .ducking = Ducking::Medium,
                                                          .loudness_lufs = -14,
                                                          .fade_in_sec = 2}));
}

} // namespace
} // namespace avbatch
