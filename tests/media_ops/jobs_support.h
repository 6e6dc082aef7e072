#pragma once

// The jobs as the program runs them: planned by the batch's planner (which
// names the output) and run on this thread.

#include "batch/planning.h"
#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/replace_audio.h"

#include <QList>

#include <stdexcept>

namespace avbatch::test {

// The result of the one job planned for `video` (or the video and `audio`)
// with outputs in `out_dir`.
inline JobResult run_extract(const MediaPath &video, const MediaPath &out_dir,
                             const ExtractOptions &options = {}) {
  return run_planned(plan_extract_jobs({video}, out_dir, options).front());
}

inline JobResult run_mute(const MediaPath &video, const MediaPath &out_dir,
                          const MuteOptions &options = {}) {
  return run_planned(plan_mute_jobs({video}, out_dir, options).front());
}

inline JobResult run_replace(const MediaPath &video, const MediaPath &audio,
                             const MediaPath &out_dir, const ReplaceOptions &options = {}) {
  return run_planned(plan_replace_jobs({{video, audio}}, out_dir, options).front());
}

// The replacement job on a list of audio files, which the planner never
// hands it (it pairs one file with each video): the output named as the
// planner names it, the job itself given the list.
inline JobResult run_replace_list(const MediaPath &video, const QList<MediaPath> &audios,
                                  const MediaPath &out_dir, const ReplaceOptions &options = {}) {
  const PlannedJob planned = plan_replace_jobs({{video, MediaPath()}}, out_dir, options).front();
  return replace_audio_one(video, audios,
                           OutputTarget{planned.output(), ExistingOutput::NumberOn, nullptr, {}},
                           options);
}

// The results of the jobs of one plan, run one after another in list order.
inline QList<JobResult> run_all(const std::vector<PlannedJob> &plan) {
  QList<JobResult> results;
  for (const PlannedJob &job : plan)
    results << run_planned(job);
  return results;
}

// Stands for the advice to re-encode the picture (Advice::CompatMode), which
// each front end words its own way.
inline const QString ADVICE = QStringLiteral("〔建议：兼容模式〕");

// The log text of `r` followed, on a line of its own, by ADVICE when the job
// advises re-encoding the picture.
inline QString shown(const JobResult &r) {
  return r.advice == Advice::CompatMode ? r.log_text + u'\n' + ADVICE : r.log_text;
}

} // namespace avbatch::test
