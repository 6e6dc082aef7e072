// Every number a user sets has one range, and each front end keeps to it:
// the sound options dialog's spin boxes end where it ends, avbatch-cli takes
// both ends and refuses a value one step beyond either with exit status 2,
// and a remembered value beyond it reads as the setting's default.

#include "cli/cli_support.h"
#include "media_ops/setting_ranges.h"
#include "media_ops/sound_options.h"
#include "shell/sound_options_dialog.h"
#include "shell/sound_settings.h"
#include "shell/widgets_support.h"

#include <QDoubleSpinBox>
#include <QSettings>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace avbatch {
namespace {

struct RangeCase {
  const char *setting;
  SettingRange range;
  // avbatch-cli: the command with what it needs besides the option, and the
  // option.
  QStringList command;
  const char *option;
  // The dialog's spin box; none for the settings the dialog does not hold.
  const char *spin;
  // The remembered key below "sound/", the value the options give for it,
  // and its default; no key for the settings that are not remembered.
  const char *stored;
  std::function<std::optional<double>(const SoundOptions &)> remembered;
  std::optional<double> stored_default;
};

const QStringList REPLACE{"replace", "--audio", "a/m.mp3"};

const RangeCase CASES[] = {
    {"original gain", ORIGINAL_GAIN_DB_RANGE, REPLACE + QStringList{"--keep-original"},
     "original-gain", "originalGainSpin", "original_gain_db",
     [](const SoundOptions &o) { return std::optional(o.original_gain_db); }, 0.0},
    {"music gain", MUSIC_GAIN_DB_RANGE, REPLACE, "music-gain", "musicGainSpin", "music_gain_db",
     [](const SoundOptions &o) { return o.music_gain_db; }, std::nullopt},
    {"loudness",
     LOUDNESS_LUFS_RANGE,
     {"extract"},
     "loudness",
     nullptr,
     "loudness_lufs",
     [](const SoundOptions &o) { return o.loudness_lufs; },
     std::nullopt},
    {"fade-in", FADE_IN_SEC_RANGE, REPLACE, "fade-in", "fadeInSpin", "fade_in_sec",
     [](const SoundOptions &o) { return std::optional(o.fade_in_sec); }, 0.0},
    {"start point", START_SEC_RANGE, REPLACE, "start", "musicStartSpin", "start_sec",
     [](const SoundOptions &o) { return std::optional(o.start_sec); }, 0.0},
    {"fade-out", FADE_OUT_SEC_RANGE, REPLACE, "fade", nullptr, nullptr, nullptr, std::nullopt},
    {"sample rate",
     SAMPLE_RATE_HZ_RANGE,
     {"extract"},
     "sample-rate",
     nullptr,
     nullptr,
     nullptr,
     std::nullopt},
};

// The smallest step a value of the range can take.
double least_step(const SettingRange &r) {
  return std::pow(10.0, -r.decimals);
}

QString number_text(double value, const SettingRange &r) {
  return QString::number(value, 'f', r.decimals);
}

TEST(SettingRanges, TheDialogsSpinBoxesEndWhereTheRangesEnd) {
  const SoundOptionsDialog dialog({});
  for (const RangeCase &c : CASES) {
    if (!c.spin)
      continue;
    const auto *spin = child<QDoubleSpinBox>(dialog, c.spin);
    EXPECT_EQ(spin->minimum(), c.range.min) << c.setting;
    EXPECT_EQ(spin->maximum(), c.range.max) << c.setting;
    EXPECT_EQ(spin->singleStep(), c.range.step) << c.setting;
    EXPECT_EQ(spin->decimals(), c.range.decimals) << c.setting;
  }
  // The loudness is chosen from a list whose targets all lie in its range.
  for (const double target : LOUDNESS_TARGETS_LUFS)
    EXPECT_TRUE(LOUDNESS_LUFS_RANGE.contains(target)) << target;
}

TEST(SettingRanges, TheCommandLineTakesBothEndsAndRefusesAStepBeyond) {
  test::TempDir tmp;
  test::write_file(tmp.file("a/m.mp3"), "stand-in");
  test::write_file(tmp.file("in/v.mp4"), "stand-in");
  for (const RangeCase &c : CASES) {
    const double step = least_step(c.range);
    const struct {
      double value;
      int status;
    } values[] = {
        {c.range.min, 0},
        {c.range.max, 0},
        {c.range.min - step, 2},
        {c.range.max + step, 2},
    };
    for (const auto &v : values) {
      const QString option = QStringLiteral("--%1=%2").arg(c.option, number_text(v.value, c.range));
      const test::CliResult r = test::run_cli(
          c.command + QStringList{option, "--plan", "-o", "out", "in/v.mp4"}, tmp.path());
      EXPECT_EQ(r.status, v.status) << option.toStdString() << ": " << r.err.toStdString();
      if (v.status == 2) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("--%1 应为").arg(c.option)))
            << r.err.toStdString();
      }
    }
  }
}

TEST(SettingRanges, ARememberedValueBeyondItsRangeReadsAsTheDefault) {
  test::TempDir tmp;
  QSettings settings(tmp.file("avbatch.ini"), QSettings::IniFormat);
  for (const RangeCase &c : CASES) {
    if (!c.stored)
      continue;
    const QString key = QStringLiteral("sound/%1").arg(c.stored);
    const double step = least_step(c.range);
    for (const double end : {c.range.min, c.range.max}) {
      settings.setValue(key, end);
      EXPECT_EQ(c.remembered(load_sound_options(settings)), end) << c.setting;
    }
    for (const double beyond : {c.range.min - step, c.range.max + step}) {
      settings.setValue(key, beyond);
      EXPECT_EQ(c.remembered(load_sound_options(settings)), c.stored_default)
          << c.setting << " " << beyond;
    }
    settings.remove(key);
  }
}

} // namespace
} // namespace avbatch
