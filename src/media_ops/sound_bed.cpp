#include "media_ops/sound_bed.h"

#include "media_ops/audio_bed.h"
#include "media_ops/clip/bed_layout.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"

#include <exception>
#include <vector>

namespace avbatch {

clip::ClipPtr music_bed(const QList<MediaPath> &audio_paths, double duration, double start_sec) {
  return fitted_bed(audio_paths, duration, {.start_sec = start_sec});
}

clip::BedRules bed_rules(const ReplaceOptions &options) {
  return {.start_sec = options.sound.start_sec,
          .fade_in_sec = options.sound.fade_in_sec,
          .fade_out_sec = options.fade_out_sec};
}

double music_gain_db(const SoundOptions &sound, bool mixed_with_own) {
  if (sound.music_gain_db)
    return *sound.music_gain_db;
  return mixed_with_own ? DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB : 0.0;
}

clip::ClipPtr replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                                const ReplaceOptions &options, const clip::ClipPtr &own) {
  const SoundOptions &sound = options.sound;
  clip::ClipPtr music = fitted_bed(audio_paths, duration, bed_rules(options));
  const bool mixing = sound.keep_original && own;
  music = clip::gain(music, music_gain_db(sound, mixing));

  clip::ClipPtr result = music;
  if (mixing) {
    // The voice is heard as it was recorded, whatever its gain in the mix.
    const clip::ClipPtr voice = clip::cut(own, music->duration());
    const clip::ClipPtr ducked = clip::duck(music, voice, ducking_depth_db(sound.ducking));
    result = clip::mix({clip::gain(voice, sound.original_gain_db), ducked});
  }
  if (sound.loudness_lufs)
    result = clip::normalize_loudness(result, *sound.loudness_lufs);
  return result;
}

clip::Loudness file_loudness(const MediaPath &path) {
  const clip::ClipPtr sound = clip::open_audio(path.qt_text());
  return clip::measure_loudness(sound, sound->sample_rate(), sound->channels());
}

std::optional<clip::Loudness> loudness_if_readable(const MediaPath &path) {
  try {
    return file_loudness(path);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace avbatch
