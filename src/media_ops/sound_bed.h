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
// when the video leaves room for it), at the music's gain; when the own sound is kept and `own`
// (the video's sound) is there, `own` cut to the music's length at its gain, the music ducked under
// it, and the two mixed; last, when asked, brought to the loudness. The
// fades belong to the music: the own sound is never faded.
clip::ClipPtr replacement_sound(const QList<MediaPath> &audio_paths, double duration,
                                const ReplaceOptions &options, const clip::ClipPtr &own);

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
