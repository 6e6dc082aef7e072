/*
 * Stores the sound options in one settings group and reads them back, with both directions using
 * the same keys. Numbers are checked for presence, format and range on reading, so an edited
 * settings file cannot bring in a value outside its range. For the two optional values a missing
 * key is itself the stored state.
 */
#include "shell/sound_settings.h"

#include "media_ops/setting_ranges.h"

#include <QSettings>

namespace avbatch {

namespace {

const QString GROUP = QStringLiteral("sound");

// The number stored under `key` when it lies in `range`.
std::optional<double> number_at(const QSettings &settings, const QString &key,
                                const SettingRange &range) {
  if (!settings.contains(key))
    return std::nullopt;
  bool ok = false;
  const double value = settings.value(key).toDouble(&ok);
  // ok is needed besides the range: text that is no number converts to 0.0, which can lie within
  // the range.
  if (!ok || !range.contains(value))
    return std::nullopt;
  return value;
}

} // namespace

std::unique_ptr<QSettings> window_settings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("avbatch"), QStringLiteral("avbatch"));
}

SoundOptions load_sound_options(QSettings &settings) {
  SoundOptions o;
  settings.beginGroup(GROUP);
  o.keep_original = settings.value("keep_original", false).toBool();
  o.original_gain_db =
      number_at(settings, "original_gain_db", ORIGINAL_GAIN_DB_RANGE).value_or(0.0);
  // Kept as an optional, unlike the gain above: empty means the default that depends on
  // keep_original, which is different from a stored 0.
  o.music_gain_db = number_at(settings, "music_gain_db", MUSIC_GAIN_DB_RANGE);
  o.ducking = ducking_from_name(settings.value("ducking").toString()).value_or(Ducking::Off);
  o.loudness_lufs = number_at(settings, "loudness_lufs", LOUDNESS_LUFS_RANGE);
  o.fade_in_sec = number_at(settings, "fade_in_sec", FADE_IN_SEC_RANGE).value_or(0.0);
  o.start_sec = number_at(settings, "start_sec", START_SEC_RANGE).value_or(0.0);
  settings.endGroup();
  return o;
}

void save_sound_options(QSettings &settings, const SoundOptions &o) {
  settings.beginGroup(GROUP);
  settings.setValue("keep_original", o.keep_original);
  settings.setValue("original_gain_db", o.original_gain_db);
  if (o.music_gain_db)
    settings.setValue("music_gain_db", *o.music_gain_db);
  else
    settings.remove("music_gain_db");
  settings.setValue("ducking", ducking_name(o.ducking));
  if (o.loudness_lufs)
    settings.setValue("loudness_lufs", *o.loudness_lufs);
  else
    settings.remove("loudness_lufs");
  settings.setValue("fade_in_sec", o.fade_in_sec);
  settings.setValue("start_sec", o.start_sec);
  settings.endGroup();
  // Writes the changes out now instead of leaving it to a later event loop pass or the object's
  // destruction.
  settings.sync();
}

} // namespace avbatch
