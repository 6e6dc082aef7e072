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

// What a video job's output name gets when it goes to its source's folder.
const QString MUTE_SUFFIX = QStringLiteral("_mute");
const QString REPLACE_SUFFIX = QStringLiteral("_replace_audio");

// A video job's target: numbered on past a file that appears under its
// name, or, in a share of a batch spread over machines (names from the plan
// alone, a taken one maybe another machine's result), skipped.
OutputTarget target_for(const MediaPath &path, DiskCheck disk,
                        const std::shared_ptr<OutputClaims> &claims) {
  const ExistingOutput if_exists =
      disk == DiskCheck::AsIfEmpty ? ExistingOutput::Skip : ExistingOutput::NumberOn;
  return OutputTarget{path, if_exists, claims, {}, {}};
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

// The name a video job's output wants: the one it gets with the folder
// empty and no other job in the batch.
MediaPath wanted_video_output(const MediaPath &video, const MediaPath &out_dir,
                              const QString &suffix) {
  OutputClaims none;
  return plan_out_video_path(video, out_dir, suffix, QStringLiteral(".mp4"), none,
                             DiskCheck::AsIfEmpty);
}

// The finished results of one plan's jobs, when the plan skips them.
class FinishedSkip {
public:
  FinishedSkip(FinishedOutputs finished, ResultKind kind, DiskCheck disk)
      : kind_(kind), disk_(disk) {
    if (finished == FinishedOutputs::Skip)
      lookup_ = std::make_shared<FinishedLookup>();
  }

  // `target`, made to look for its finished result first (with the name it
  // wanted) when the plan skips finished results.
  OutputTarget apply(OutputTarget target, const MediaPath &wanted) const {
    if (!lookup_)
      return target;
    lookup_->add_planned(target.path);
    target.finished = std::make_shared<const FinishedTarget>(
        FinishedTarget{{kind_, wanted, disk_}, target.if_exists, lookup_});
    target.if_exists = ExistingOutput::SkipFinished;
    return target;
  }

private:
  ResultKind kind_;
  DiskCheck disk_;
  std::shared_ptr<FinishedLookup> lookup_;
};

} // namespace

std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const ExtractOptions &options, DiskCheck disk,
                                          FinishedOutputs finished) {
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, ResultKind::ExtractedAudio, disk);
  std::vector<PlannedJob> plan;
  for (const MediaPath &video : videos) {
    const MediaPath plain = build_out_name(video, out_dir, "." + audio_format_name(options.format));
    OutputTarget target;
    try {
      target = skip.apply(plan_extract_target(video, plain, claims, disk), plain);
    } catch (const std::runtime_error &e) {
      // No free name: the job fails alone when it runs (see video_output_name).
      const std::string reason = e.what();
      plan.push_back({video, MediaPath(), std::nullopt,
                      [reason]() -> JobResult { throw std::runtime_error(reason); }});
      continue;
    }
    plan.push_back({video, target.path, std::nullopt,
                    [=] { return extract_audio_one(video, target, options); }, plain});
  }
  return plan;
}

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const MuteOptions &options, DiskCheck disk,
                                       FinishedOutputs finished) {
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, ResultKind::SilentCopy, disk);
  std::vector<PlannedJob> plan;
  for (const MediaPath &video : videos) {
    const std::optional<MediaPath> name =
        video_output_name(plan, video, std::nullopt, out_dir, MUTE_SUFFIX, *claims, disk);
    if (!name)
      continue;
    const MediaPath wanted = wanted_video_output(video, out_dir, MUTE_SUFFIX);
    const OutputTarget target = skip.apply(target_for(*name, disk, claims), wanted);
    plan.push_back({video, *name, std::nullopt,
                    [=] { return mute_video_one(video, target, options); }, wanted});
  }
  return plan;
}

std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, const ReplaceOptions &options,
                                          DiskCheck disk, FinishedOutputs finished) {
  auto claims = std::make_shared<OutputClaims>();
  const FinishedSkip skip(finished, ResultKind::Replacement, disk);
  std::vector<PlannedJob> plan;
  for (const auto &[video, audio] : pairs) {
    const std::optional<MediaPath> name =
        video_output_name(plan, video, audio, out_dir, REPLACE_SUFFIX, *claims, disk);
    if (!name)
      continue;
    const MediaPath wanted = wanted_video_output(video, out_dir, REPLACE_SUFFIX);
    const OutputTarget target = skip.apply(target_for(*name, disk, claims), wanted);
    const QList<MediaPath> audios{audio};
    plan.push_back({video, *name, audio,
                    [=] { return replace_audio_one(video, audios, target, options); }, wanted});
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
