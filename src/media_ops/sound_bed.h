#pragma once

// The replacement's sound with the sound options: the music fitted to the
// video, started later in its files, faded in and out, at its gain, with the
// video's own sound under it (ducked) and brought to a loudness.

#include "media_files/media_path.h"
#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/bed_layout.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/job_options.h"

#include <QList>

#include <optional>

namespace avbatch {

// The audio bed of audio_bed(), except that each file's first
// play starts `start_sec` seconds in (nothing of a file shorter than that);
// what follows, to fill `duration`, is the bed of the same files from their
// beginnings for the time that is left. start_sec <= 0: the plain bed.
clip::ClipPtr music_bed(const QList<MediaPath> &audio_paths, double duration, double start_sec);

// The rules the music of a replacement with `options` is laid out by: the
// start point, the fade-in and the fade-out.
clip::BedRules bed_rules(const ReplaceOptions &options);

// The sound of a replacement with `options`, in this order: the music bed
// laid out by bed_rules() (the start point, the fade-in, and the fade-out
// when the video leaves room for it), at the music's gain; when the own
// sound is kept and `own` (the video's sound) is there, `own` cut to the
// music's length at its gain, the music ducked under it, and the two mixed
// with their true peaks held at or below `ceiling_dbtp`. The fades belong to
// the music: the own sound is never faded. The loudness is not this sound's:
// encode_replacement_sound brings it there.
clip::ClipPtr replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                                const ReplaceOptions &options, const clip::ClipPtr &own,
                                double ceiling_dbtp = clip::true_peak_ceiling_dbtp);

// Writes replacement_sound() to `path` (clip::encode_in_place with
// `encoding`): brought to the loudness when one is asked
// (clip::encode_at_loudness), else, when the own sound is mixed in, with the
// mix's ceiling held in the file written (clip::encode_under_ceiling). Gives
// the loudness of the file written in these two cases, nothing otherwise.
std::optional<clip::Loudness>
encode_replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                         const ReplaceOptions &options, const clip::ClipPtr &own,
                         const QString &path, const clip::EncodeOptions &encoding);

// What the log adds to a job's line for a file that missed its loudness or
// its true-peak ceiling (`reached.target_met` false): the level reached,
// beside the target `target_lufs` when there was one. Empty for a file that
// met them.
QString loudness_warning(const clip::Loudness &reached, std::optional<double> target_lufs);

// What the music's gain comes to: the one given, or the default for a
// music that is (or is not) mixed with the own sound.
double music_gain_db(const SoundOptions &sound, bool mixed_with_own);

// The loudness of the first audio track of the file at `path`, read at its
// own rate and channel count: what a listener of the file gets.
clip::Loudness file_loudness(const MediaPath &path);

// The same for a report that is no part of the job's outcome: absent when
// the file cannot be read or measured.
std::optional<clip::Loudness> loudness_if_readable(const MediaPath &path);

} // namespace avbatch
