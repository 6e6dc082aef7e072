/*
 * Cuts one snapshot of the window's settings down to what each command plans with. The methods
 * only copy out of the struct, so the settings a command was given stay as they are when the
 * snapshot changes later.
 */
#include "shell/window_settings.h"

namespace avbatch {

ExtractSettings WindowSettings::extract() const {
  return {.out_dir = out_dir.text(),
          .format = format,
          .bitrate = bitrate,
          .sample_rate = sample_rate,
          .loudness_lufs = sound.loudness_lufs,
          .finished = finished,
          .keep_dates = keep_dates,
          .all_tracks = all_tracks};
}

MuteSettings WindowSettings::mute() const {
  // Filled by position, so the order must match the members of MuteSettings.
  return {out_dir.text(), mode, finished, keep_dates};
}

NormalizeSettings WindowSettings::normalize() const {
  // Normalizing needs a number, so an unset loudness becomes the default here, whereas extract()
  // passes it on unset.
  return {.out_dir = out_dir.text(),
          .mode = mode,
          .loudness_lufs = sound.loudness_lufs.value_or(DEFAULT_NORMALIZE_LUFS),
          .finished = finished,
          .keep_dates = keep_dates};
}

ReplaceSettings WindowSettings::replace() const {
  return {.out_dir = out_dir.text(),
          .fade_out_sec = fade_out_sec,
          .mode = mode,
          .random = random,
          .cyclic = cyclic,
          .by_name = by_name,
          .table = table,
          .sound = sound,
          .finished = finished,
          .keep_dates = keep_dates,
          .added_track = {.on = add_track,
                          .title = QString::fromUtf8(DEFAULT_ADDED_TRACK_TITLE),
                          .language = {}}};
}

} // namespace avbatch
