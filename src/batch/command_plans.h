#pragma once

// What the window's three commands and avbatch-cli share between the input
// lists and the batch: the inputs collected from the lists' rows, the
// settings read once from their texts into the jobs' options (settings.h),
// and the plan. Both callers go through these
// functions, so the same rows and settings give the same jobs either way.

#include "batch/pairing.h"
#include "batch/planning.h"
#include "batch/settings.h"
#include "media_files/media_path.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace avbatch {

// The rows of a video list as existing videos (folders replaced by the
// videos below them, never entering `out_dir`, the output folder set), repeats
// dropped, in row order.
QList<MediaPath> collect_videos(const QStringList &rows, const MediaPath &out_dir);
// The same, and for the folder tree kept, each video's subfolder noted in
// `tree`: the subfolder its row remembers (`row_subfolders`, one per row,
// where the row's file was found below an added folder; none for a file added
// by itself), and below a row that names a folder, where in it the video lay.
// A video listed twice keeps the subfolder of its first row.
QList<MediaPath> collect_videos(const QStringList &rows, const QList<QStringList> &row_subfolders,
                                const MediaPath &out_dir, OutputSubfolders &tree);
// Likewise for an audio list.
QList<MediaPath> collect_audios(const QStringList &rows, const MediaPath &out_dir);

// One extraction job per video, in the videos' order. With `tree` (the
// folder tree kept) each video's outputs go to its subfolder of the output
// folder; so in the commands below.
std::vector<PlannedJob> plan_extract_command(const QList<MediaPath> &videos,
                                             const ExtractSettings &s,
                                             DiskCheck disk = DiskCheck::Look,
                                             const OutputSubfolders &tree = {});

// One silent-copy job per video, in the videos' order.
std::vector<PlannedJob> plan_mute_command(const QList<MediaPath> &videos, const MuteSettings &s,
                                          DiskCheck disk = DiskCheck::Look,
                                          const OutputSubfolders &tree = {});

// One loudness job per video, in the videos' order.
std::vector<PlannedJob> plan_normalize_command(const QList<MediaPath> &videos,
                                               const NormalizeSettings &s,
                                               DiskCheck disk = DiskCheck::Look,
                                               const OutputSubfolders &tree = {});

// How a replacement pairs its videos with audio files, the first that
// applies: a pairing table, by name, at random, cyclically, in order.
enum class PairingRule { Table, ByName, Random, Cyclic, InOrder };
PairingRule pairing_rule(const ReplaceSettings &s);

// Videos and audio files sorted by name, paired (random draws from `rng`),
// one replacement job per pair in the videos' order. Both lists non-empty,
// except the audio files under a pairing table, which names its own.
std::vector<PlannedJob> plan_replace_command(const QList<MediaPath> &videos,
                                             const QList<MediaPath> &audios,
                                             const ReplaceSettings &s, std::mt19937_64 &rng,
                                             DiskCheck disk = DiskCheck::Look,
                                             const OutputSubfolders &tree = {});

// The videos of `videos` that no job of `plan` reads: in-order pairing with
// fewer audio files than videos leaves the last ones without audio, pairing
// by name those without a same-named audio file, a table those it does not
// list. In the order of `videos`.
QList<MediaPath> videos_left_out(const QList<MediaPath> &videos,
                                 const std::vector<PlannedJob> &plan);

} // namespace avbatch
