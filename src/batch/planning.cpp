#include "batch/planning.h"

#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_ops/extract_audio.h"
#include "media_ops/mute_video.h"
#include "media_ops/replace_audio.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace avbatch {

namespace {

// A video job's target: numbered on past a file that appears under its
// name, or, in a share of a batch spread over machines (names from the plan
// alone, a taken one maybe another machine's result), skipped.
OutputTarget target_for(const MediaPath &path, DiskCheck disk,
                        const std::shared_ptr<OutputClaims> &claims) {
  const ExistingOutput if_exists =
      disk == DiskCheck::AsIfEmpty ? ExistingOutput::Skip : ExistingOutput::NumberOn;
  return OutputTarget{path, if_exists, claims, {}};
}

// The output name of a video job (see plan_out_video_path). When the folder
// has no free name left for it, the job is added to `plan` as one that fails
// with the reason when it runs, so the batch logs it as any job that cannot
// do its work and goes on with the others; the name is then absent.
std::optional<MediaPath> video_output_name(std::vector<PlannedJob> &plan, const MediaPath &video,
                                           const std::optional<MediaPath> &audio,
                                           const MediaPath &out_dir, const QString &suffix,
                                           OutputClaims &claims, DiskCheck disk) {
  try {
    return plan_out_video_path(video, out_dir, suffix, QStringLiteral(".mp4"), claims, disk);
  } catch (const std::runtime_error &e) {
    const std::string reason = e.what();
    plan.push_back(
        {video, MediaPath(), audio, [reason]() -> JobResult { throw std::runtime_error(reason); }});
    return std::nullopt;
  }
}

} // namespace

std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const ExtractOptions &options, DiskCheck disk) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<PlannedJob> plan;
  for (const MediaPath &video : videos) {
    const MediaPath plain = build_out_name(video, out_dir, "." + audio_format_name(options.format));
    OutputTarget target;
    try {
      target = plan_extract_target(video, plain, claims, disk);
    } catch (const std::runtime_error &e) {
      // No free name: the job fails alone when it runs (see video_output_name).
      const std::string reason = e.what();
      plan.push_back({video, MediaPath(), std::nullopt,
                      [reason]() -> JobResult { throw std::runtime_error(reason); }});
      continue;
    }
    plan.push_back({video, target.path, std::nullopt,
                    [=] { return extract_audio_one(video, target, options); }});
  }
  return plan;
}

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const MuteOptions &options, DiskCheck disk) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<PlannedJob> plan;
  for (const MediaPath &video : videos) {
    const std::optional<MediaPath> name = video_output_name(plan, video, std::nullopt, out_dir,
                                                            QStringLiteral("_mute"), *claims, disk);
    if (!name)
      continue;
    const OutputTarget target = target_for(*name, disk, claims);
    plan.push_back(
        {video, *name, std::nullopt, [=] { return mute_video_one(video, target, options); }});
  }
  return plan;
}

std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, const ReplaceOptions &options,
                                          DiskCheck disk) {
  auto claims = std::make_shared<OutputClaims>();
  std::vector<PlannedJob> plan;
  for (const auto &[video, audio] : pairs) {
    const std::optional<MediaPath> name = video_output_name(
        plan, video, audio, out_dir, QStringLiteral("_replace_audio"), *claims, disk);
    if (!name)
      continue;
    const OutputTarget target = target_for(*name, disk, claims);
    const QList<MediaPath> audios{audio};
    plan.push_back(
        {video, *name, audio, [=] { return replace_audio_one(video, audios, target, options); }});
  }
  return plan;
}

std::vector<Job> jobs_of(const std::vector<PlannedJob> &plan) {
  std::vector<Job> jobs;
  jobs.reserve(plan.size());
  for (const PlannedJob &p : plan)
    jobs.push_back(p.run);
  return jobs;
}

} // namespace avbatch
