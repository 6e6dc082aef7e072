/*
 * Builds the sound that replaces a video's own, writes it, and words the warning for a file that
 * missed its levels. encode_replacement_sound picks one of three encoders by the options and has
 * replacement_sound build the clip for it: music laid out by bed_rules, then its gain, then
 * ducking and mixing when an own sound takes part. The loudness that two of those encoders give
 * back is the kind of value loudness_warning puts into words.
 */
#include "media_ops/sound_bed.h"

#include "media_ops/audio_bed.h"
#include "media_ops/clip/bed_layout.h"
#include "media_ops/clip/edits.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/clip/media_file.h"
#include "media_ops/clip/mixing.h"

#include <QString>
#include <QStringList>

#include <cmath>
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

// A gain of 0 counts as given: under the own sound the music then stays at 0 dB, while an absent
// one gives -12.
double music_gain_db(const SoundOptions &sound, bool mixed_with_own) {
  if (sound.music_gain_db)
    return *sound.music_gain_db;
  return mixed_with_own ? DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB : 0.0;
}

clip::ClipPtr replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                                const ReplaceOptions &options, const clip::ClipPtr &own,
                                double ceiling_dbtp) {
  const SoundOptions &sound = options.sound;
  clip::ClipPtr music = fitted_bed(audio_paths, duration, bed_rules(options));
  // Keeping the own sound needs one to keep: with a null `own` the music stands alone, and its
  // default gain is 0 dB, not -12.
  const bool mixing = sound.keep_original && own;
  music = clip::gain(music, music_gain_db(sound, mixing));
  if (!mixing)
    return music;
  // The voice is heard as it was recorded, whatever its gain in the mix; a
  // surround track is folded down as a stereo mix should hear it, its centre
  // speech kept forward of the music.
  const clip::ClipPtr voice = clip::cut(clip::fold_down(own), music->duration());
  // The music already has its gain here, so the depth comes on top: -12 dB with Medium's 8 makes
  // about -20 dB under speech.
  const clip::ClipPtr ducked = clip::duck(music, voice, ducking_depth_db(sound.ducking));
  return clip::mix({clip::gain(voice, sound.original_gain_db), ducked}, ceiling_dbtp);
}

std::optional<clip::Loudness>
encode_replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                         const ReplaceOptions &options, const clip::ClipPtr &own,
                         const QString &path, const clip::EncodeOptions &encoding) {
  // Tested before the mix's case: a kept own sound with a loudness target goes this way, mixed
  // under the default ceiling.
  if (options.sound.loudness_lufs)
    return clip::encode_at_loudness(replacement_sound(audio_paths, duration, options, own),
                                    *options.sound.loudness_lufs, path, encoding);
  // The mix is built anew for each ceiling the encoder passes in, since the ceiling is applied
  // inside the mixing.
  if (options.sound.keep_original && own)
    return clip::encode_under_ceiling(
        [&](double ceiling) {
          return replacement_sound(audio_paths, duration, options, own, ceiling);
        },
        path, encoding);
  clip::encode_in_place(replacement_sound(audio_paths, duration, options, own), path, encoding);
  return std::nullopt;
}

QString loudness_warning(const clip::Loudness &reached, std::optional<double> target_lufs) {
  if (reached.target_met)
    return {};
  auto decibels = [](double value) { return QString::number(value, 'f', 1); };
  QStringList faults;
  // Written as a negation so that a level that is not a number lands here too, along with -70 and
  // below.
  if (target_lufs && !(reached.integrated_lufs > -70)) {
    faults << QStringLiteral("声音是静音或只有直流偏移，无法调到目标响度 %1 LUFS")
                  .arg(decibels(*target_lufs));
  } else if (target_lufs &&
             std::abs(reached.integrated_lufs - *target_lufs) > clip::target_tolerance_lu) {
    faults << QStringLiteral("响度为 %1 LUFS，未达到目标 %2 LUFS（真峰值上限 %3 dBTP）")
                  .arg(decibels(reached.integrated_lufs), decibels(*target_lufs),
                       decibels(clip::true_peak_ceiling_dbtp));
  }
  // Not part of the chain above: a file can miss both its loudness and its peak, and both are then
  // reported.
  if (reached.true_peak_dbtp > clip::true_peak_ceiling_dbtp)
    faults << QStringLiteral("真峰值 %1 dBTP，超过上限 %2 dBTP")
                  .arg(decibels(reached.true_peak_dbtp), decibels(clip::true_peak_ceiling_dbtp));
  return QStringLiteral("（警告：%1）").arg(faults.join(QStringLiteral("；")));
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
