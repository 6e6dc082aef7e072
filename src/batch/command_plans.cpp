#include "batch/command_plans.h"

#include "batch/settings.h"
#include "media_files/extensions.h"
#include "media_files/natural_order.h"
#include "media_files/path_intake.h"

namespace avbatch {

QList<MediaPath> collect_videos(const QStringList &rows, const MediaPath &out_dir) {
  WalkScope scope(out_dir);
  return norm_list(rows, is_video, scope);
}

QList<MediaPath> collect_audios(const QStringList &rows, const MediaPath &out_dir) {
  WalkScope scope(out_dir);
  return norm_list(rows, is_audio, scope);
}

std::vector<PlannedJob> plan_extract_command(const QList<MediaPath> &videos,
                                             const ExtractSettings &s, DiskCheck disk) {
  return plan_extract_jobs(videos, read_out_dir(s.out_dir), read_extract_fmt(s.fmt),
                           s.bitrate.trimmed(), read_samplerate(s.samplerate), disk);
}

std::vector<PlannedJob> plan_mute_command(const QList<MediaPath> &videos, const MuteSettings &s,
                                          DiskCheck disk) {
  return plan_mute_jobs(videos, read_out_dir(s.out_dir), s.mode, disk);
}

std::vector<PlannedJob> plan_replace_command(const QList<MediaPath> &videos,
                                             const QList<MediaPath> &audios,
                                             const ReplaceSettings &s, std::mt19937_64 &rng,
                                             DiskCheck disk) {
  const MediaPath out_dir = read_out_dir(s.out_dir);
  const double fade = read_fade_out(s.fade_out);
  const auto pairs = pair_videos_with_audios(sorted_by_name(videos), sorted_by_name(audios),
                                             s.random, s.cyclic, rng);
  return plan_replace_jobs(pairs, out_dir, fade, s.mode, disk);
}

} // namespace avbatch
