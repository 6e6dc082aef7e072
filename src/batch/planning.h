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
#include "media_ops/job_options.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace avbatch {

// Whether the jobs of a batch leave a finished result already there as it
// is: a batch run again after a crash, a power cut or a few failed files.
enum class FinishedOutputs {
  Redo, // a job runs whatever stands under its name (the name numbers on)
  Skip, // a job whose finished result is there is skipped
};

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
// With `finished` FinishedOutputs::Skip each job first looks for its
// finished result already there (ExistingOutput::SkipFinished): a job that
// finds one writes nothing and is skipped; one that finds none goes on as
// it would have.
std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const ExtractOptions &options,
                                          DiskCheck disk = DiskCheck::Look,
                                          FinishedOutputs finished = FinishedOutputs::Redo);

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const MuteOptions &options, DiskCheck disk = DiskCheck::Look,
                                       FinishedOutputs finished = FinishedOutputs::Redo);

// One replacement job per (video, audio file) pair; each job gets a list of
// exactly that one audio file.
std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, const ReplaceOptions &options,
                                          DiskCheck disk = DiskCheck::Look,
                                          FinishedOutputs finished = FinishedOutputs::Redo);

// The jobs of a plan, in its order, for a Batch.
std::vector<Job> jobs_of(const std::vector<PlannedJob> &plan);

} // namespace avbatch
