#include "media_ops/sound_bed.h"

#include "media_ops/audio_bed.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"

#include <exception>
#include <vector>

namespace avbatch {

clip::ClipPtr music_bed(const QList<MediaPath> &audio_paths, double duration, double start_sec) {
  if (!(start_sec > 0) || audio_paths.isEmpty())
    return audio_bed(audio_paths, duration);
  std::vector<clip::ClipPtr> first_play;
  double first_length = 0;
  for (const MediaPath &p : audio_paths) {
    clip::ClipPtr late = clip::start_at(clip::open_audio(p.qt_text()), start_sec);
    first_length += late->duration();
    first_play.push_back(std::move(late));
  }
  const clip::ClipPtr first = clip::join(std::move(first_play));
  if (first_length >= duration)
    return clip::cut(first, duration);
  if (!(first_length > 0))
    return audio_bed(audio_paths, duration);
  // The rest starts the files again from their beginnings, by the rules of
  // the plain bed for the time that is left.
  return clip::join({first, audio_bed(audio_paths, duration - first_length)});
}

double music_gain_db(const SoundOptions &sound, bool mixed_with_own) {
  if (sound.music_gain_db)
    return *sound.music_gain_db;
  return mixed_with_own ? DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB : 0.0;
}

clip::ClipPtr replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                                const ReplaceOptions &options, const clip::ClipPtr &own) {
  const SoundOptions &sound = options.sound;
  clip::ClipPtr music = music_bed(audio_paths, duration, sound.start_sec);
  music = clip::fade_in(music, sound.fade_in_sec);
  if (options.fade_out_sec > NO_FADE && duration > options.fade_out_sec)
    music = clip::fade_out(music, options.fade_out_sec);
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
