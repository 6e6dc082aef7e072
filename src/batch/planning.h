#pragma once

// What the three commands turn the window's state into: one job per video
// (or per video and audio pair), each holding copies of all its values.
// Every job's output name is decided here, in list order, before any job
// runs: the same inputs always give the same names, whichever worker starts
// first and whatever jobs are skipped or fail. The jobs of one batch share
// its names, so no two of them ever write one output file.

#include "batch/job.h"
#include "batch/pairing.h"
#include "media_files/media_path.h"
#include "media_files/output_claims.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace avbatch {

// One planned job: what it reads, the name it writes, and the job itself.
struct PlannedJob {
  MediaPath source;
  MediaPath output;
  std::optional<MediaPath> audio; // the replacement's audio file
  Job run;
  // The name the output wanted before anything was in its way: `output`
  // itself, unless a file on disk or another job of the batch took it and
  // the job numbered on.
  MediaPath wanted = MediaPath();
};

// How names are chosen:
// - DiskCheck::Look (the window): a name that something on disk already
//   stands under is taken, except where an extraction finds its video's own
//   earlier result, which it replaces; a file that appears under a name
//   while the job runs is never written over (the job numbers on);
// - DiskCheck::AsIfEmpty (one share of a batch spread over several
//   machines): names come from the plan alone, as if the output folder were
//   empty, and a job whose name is taken on disk writes nothing and is
//   skipped with a log line that names the file.
std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const QString &fmt, const QString &bitrate,
                                          int samplerate, DiskCheck disk = DiskCheck::Look);

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const QString &mode, DiskCheck disk = DiskCheck::Look);

// One replacement job per (video, audio file) pair; each job gets a list of
// exactly that one audio file.
std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, double fade_out_sec,
                                          const QString &mode, DiskCheck disk = DiskCheck::Look);

// The jobs of a plan, in its order, for the batch runner.
std::vector<Job> jobs_of(const std::vector<PlannedJob> &plan);

} // namespace avbatch
