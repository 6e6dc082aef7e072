#pragma once

// What the window's pairing preview shows of a replacement batch before it
// runs: the plan itself, from the planner the command uses, and what the
// preview adds to it (the videos left without an audio file, how each bed
// fits).

#include "batch/command_plans.h"
#include "batch/planning.h"
#include "media_files/media_path.h"
#include "media_ops/clip/bed_layout.h"

#include <QList>
#include <QString>

#include <optional>
#include <random>
#include <vector>

namespace avbatch {

struct ReplacePreview {
  // The plan, exactly as plan_replace_command gives it: the jobs that
  // "按此计划开始" runs.
  std::vector<PlannedJob> jobs;
  // The videos that pairing in order leaves without an audio file, in the
  // plan's order.
  QList<MediaPath> left_out;
  // How each job lays out its music (the start point and the fades).
  clip::BedRules rules;
  // The same for each job of `jobs`, in its order: a pairing table gives a
  // pair a start point of its own.
  std::vector<clip::BedRules> job_rules;
};

// The plan of the replacement command for these lists and settings (random
// draws from `rng`), with what the preview shows beside it. Both lists
// non-empty.
ReplacePreview preview_replace_command(const QList<MediaPath> &videos,
                                       const QList<MediaPath> &audios, const ReplaceSettings &s,
                                       std::mt19937_64 &rng, DiskCheck disk = DiskCheck::Look,
                                       const OutputSubfolders &tree = {});

// How the audio bed of a job with one audio file fits its video, in words,
// from the layout the job renders (clip::lay_out_bed): where the first play
// starts, looped how many times and up to which second or cut at which
// second, and the fades. An absent length is one that could not be read.
QString bed_text(std::optional<double> video_seconds, std::optional<double> audio_seconds,
                 const clip::BedRules &rules);

// The lengths the replacement job works with: the video's picture as it
// states it, an audio file's sound as its data holds it. Absent when the
// file cannot be read or states none. They read the files: not on the
// window's thread for many files.
std::optional<double> video_seconds(const MediaPath &video);
std::optional<double> audio_seconds(const MediaPath &audio);

} // namespace avbatch
