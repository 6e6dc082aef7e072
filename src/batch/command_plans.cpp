/*
 * Turns the rows of the input lists into media files, and these with the settings into planned
 * jobs. Callers collect first and pass the result to a plan function, which reads the setting
 * texts into options and hands over to the matching planner. Where the folder tree is kept, the
 * tree filled while collecting must go into the planning call too. Replacement has an extra step,
 * choosing how videos and audio files are paired. Nothing is remembered between calls.
 */
#include "batch/command_plans.h"

#include "batch/name_pairing.h"
#include "media_files/extensions.h"
#include "media_files/natural_order.h"
#include "media_files/path_intake.h"

#include <QHash>
#include <QSet>

namespace avbatch {

QList<MediaPath> collect_videos(const QStringList &rows, const MediaPath &out_dir) {
  WalkScope scope(out_dir);
  return norm_list(rows, is_video, scope);
}

// `tree` is filled alongside the returned list and is not cleared here first.
QList<MediaPath> collect_videos(const QStringList &rows, const QList<QStringList> &row_subfolders,
                                const MediaPath &out_dir, OutputSubfolders &tree) {
  WalkScope scope(out_dir);
  QList<MediaPath> videos;
  for (const TakenFile &f : norm_list_in_tree(rows, is_video, scope, row_subfolders)) {
    tree.add(f.path, f.subfolder);
    videos.append(f.path);
  }
  return videos;
}

QList<MediaPath> collect_audios(const QStringList &rows, const MediaPath &out_dir) {
  WalkScope scope(out_dir);
  return norm_list(rows, is_audio, scope);
}

std::vector<PlannedJob> plan_extract_command(const QList<MediaPath> &videos,
                                             const ExtractSettings &s, DiskCheck disk,
                                             const OutputSubfolders &tree) {
  return plan_extract_jobs(videos, read_out_dir(s.out_dir), read_extract_options(s), disk,
                           s.finished, tree);
}

std::vector<PlannedJob> plan_mute_command(const QList<MediaPath> &videos, const MuteSettings &s,
                                          DiskCheck disk, const OutputSubfolders &tree) {
  return plan_mute_jobs(videos, read_out_dir(s.out_dir), read_mute_options(s), disk, s.finished,
                        tree);
}

std::vector<PlannedJob> plan_normalize_command(const QList<MediaPath> &videos,
                                               const NormalizeSettings &s, DiskCheck disk,
                                               const OutputSubfolders &tree) {
  return plan_normalize_jobs(videos, read_out_dir(s.out_dir), read_normalize_options(s), disk,
                             s.finished, tree);
}

// The order of the tests settles settings that overlap: with both random and cyclic set, the
// answer is Random.
PairingRule pairing_rule(const ReplaceSettings &s) {
  if (s.table)
    return PairingRule::Table;
  if (s.by_name)
    return PairingRule::ByName;
  if (s.random)
    return PairingRule::Random;
  if (s.cyclic)
    return PairingRule::Cyclic;
  return PairingRule::InOrder;
}

// Table and name pairing build pairs that each carry their own options; the other rules share one
// set for the whole plan.
std::vector<PlannedJob> plan_replace_command(const QList<MediaPath> &videos,
                                             const QList<MediaPath> &audios,
                                             const ReplaceSettings &s, std::mt19937_64 &rng,
                                             DiskCheck disk, const OutputSubfolders &tree) {
  const PairingRule rule = pairing_rule(s);
  if (rule == PairingRule::Table || rule == PairingRule::ByName) {
    const ReplaceOptions options = read_replace_options(s);
    std::vector<ReplacePair> pairs;
    if (rule == PairingRule::Table) {
      // Holds pointers into s.table->pairs, which stays unchanged while this hash lives. When two
      // rows name the same video, insert() replaces the earlier one, so the last row counts.
      QHash<QString, const TablePair *> rows;
      for (const TablePair &row : s.table->pairs)
        rows.insert(same_file_key(row.video), &row);
      // Walks the videos, not the table, so jobs follow name order and a row whose video is not in
      // the list yields no job.
      for (const MediaPath &video : sorted_by_name(videos)) {
        // value() gives a null pointer for a video without a row; it gets no job and turns up in
        // videos_left_out().
        const TablePair *row = rows.value(same_file_key(video));
        if (!row)
          continue;
        ReplacePair pair{video, row->audio, options};
        // Only a value the row states replaces the common setting, and a stated 0 counts as one.
        // The change stays in this pair's copy of the options.
        if (row->start_sec)
          pair.options.sound.start_sec = *row->start_sec;
        if (row->gain_db)
          pair.options.sound.music_gain_db = *row->gain_db;
        pairs.push_back(pair);
      }
    } else {
      for (const auto &[video, audio] :
           pair_videos_by_name(sorted_by_name(videos), sorted_by_name(audios)))
        pairs.push_back({video, audio, options});
    }
    return plan_replace_pairs(pairs, read_out_dir(s.out_dir), disk, s.finished, tree);
  }
  // Only this path hands on `rng`; table and name pairing leave the caller's generator where it
  // was.
  const auto pairs = pair_videos_with_audios(sorted_by_name(videos), sorted_by_name(audios),
                                             s.random, s.cyclic, rng);
  return plan_replace_jobs(pairs, read_out_dir(s.out_dir), read_replace_options(s), disk,
                           s.finished, tree);
}

// With videos a, b, c and a plan whose jobs read a and b, the result is c. An unplanned video that
// is listed twice is also returned twice.
QList<MediaPath> videos_left_out(const QList<MediaPath> &videos,
                                 const std::vector<PlannedJob> &plan) {
  QSet<MediaPath> planned;
  for (const PlannedJob &job : plan)
    planned.insert(job.source());
  QList<MediaPath> left;
  for (const MediaPath &v : videos)
    if (!planned.contains(v))
      left << v;
  return left;
}

} // namespace avbatch
