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
#include "media_files/output_subfolders.h"
#include "media_ops/job_fingerprint.h"
#include "media_ops/job_options.h"
#include "media_ops/job_spec.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace avbatch {

// Whether the jobs of a batch leave a finished result already there as it
// is: a batch run again after a crash, a power cut or a few failed files.
enum class FinishedOutputs {
  Redo, // a job runs whatever stands under its name (the name numbers on)
  Skip, // a job whose finished result is there is skipped
};

// Why a planned job's output has the name it has.
enum class NameReason {
  Free,         // the name it wanted
  ClashInBatch, // an earlier job of the batch wanted it too: numbered on
  TakenOnDisk,  // a file already stood under it: numbered on
  NoFreeName,   // the folder has no free name left: the job fails when run
};

struct NameChoice {
  // The name the output wanted before anything was in its way.
  MediaPath wanted = MediaPath();
  NameReason why = NameReason::Free;
  // ClashInBatch: the position (from 0) of the job that has the name.
  std::size_t clash_with = 0;
  // NoFreeName: why, as the failure's message says it.
  QString no_name_reason = QString();
};

// A file a job reads, as it was when the job was planned.
struct PinnedFile {
  MediaPath path;
  SourceIdentity identity;
};

// One planned job: the job itself as a value and how its output got its
// name.
struct PlannedJob {
  JobSpec spec;
  NameChoice name;
  // Files that must still be what they were when the job was planned (a
  // plan file's jobs); empty: whatever is there is read.
  std::vector<PinnedFile> pinned = {};

  const MediaPath &source() const { return source_of(spec); }
  // The planned output; empty when there is no free name.
  const MediaPath &output() const { return target_of(spec).path; }
  const MediaPath &wanted() const { return name.wanted; }
  // The replacement's audio file (its first, for a job given several).
  std::optional<MediaPath> audio() const;
};

// One output an extraction plans for a video: the track it writes and the
// name that output wants.
struct ExtractOutput {
  std::optional<int> track; // absent: the one a player would choose
  MediaPath wanted;
};

// The outputs of the extraction of `video` into `out_dir`: the video's stem
// and the format's extension (a copy's from the codec of the track,
// clip::copied_audio_extension); with `options.all_tracks` one per audio
// stream, "<stem>_音轨<n>.<ext>" with n from 1, and "_<language>" before the
// extension when the stream has a language (letters, digits and "-" of its
// tag; "und" is none). A video that cannot be read, or has no sound, gets the
// one plain output (".mka" for a copy): its job says what is wrong.
QList<ExtractOutput> extract_outputs(const MediaPath &video, const MediaPath &out_dir,
                                     const ExtractOptions &options);

// Runs one planned job: run(spec), or the failure of a job that got no name
// or whose pinned files are gone or changed (nothing is written then).
// Throws as run() does (see run_job).
JobResult run_planned(const PlannedJob &job);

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
// An extraction whose format is a copy, or that takes every track, reads
// each video's audio streams to name its outputs (extract_outputs).
// With `tree` (the folder tree kept) each video's outputs go to its folder
// there (OutputSubfolders::folder_for) instead of `out_dir` itself, and are
// named and numbered within that folder.
std::vector<PlannedJob> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                          const ExtractOptions &options,
                                          DiskCheck disk = DiskCheck::Look,
                                          FinishedOutputs finished = FinishedOutputs::Redo,
                                          const OutputSubfolders &tree = {});

std::vector<PlannedJob> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                       const MuteOptions &options, DiskCheck disk = DiskCheck::Look,
                                       FinishedOutputs finished = FinishedOutputs::Redo,
                                       const OutputSubfolders &tree = {});

std::vector<PlannedJob> plan_normalize_jobs(const QList<MediaPath> &videos,
                                            const MediaPath &out_dir,
                                            const NormalizeOptions &options,
                                            DiskCheck disk = DiskCheck::Look,
                                            FinishedOutputs finished = FinishedOutputs::Redo,
                                            const OutputSubfolders &tree = {});

// One replacement job per (video, audio file) pair; each job gets a list of
// exactly that one audio file.
std::vector<PlannedJob> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                          const MediaPath &out_dir, const ReplaceOptions &options,
                                          DiskCheck disk = DiskCheck::Look,
                                          FinishedOutputs finished = FinishedOutputs::Redo,
                                          const OutputSubfolders &tree = {});

// A pair with options of its own (a pairing table's start point and gain).
struct ReplacePair {
  MediaPath video;
  MediaPath audio;
  ReplaceOptions options;
};

// As plan_replace_jobs, each job with its pair's options.
std::vector<PlannedJob> plan_replace_pairs(const std::vector<ReplacePair> &pairs,
                                           const MediaPath &out_dir,
                                           DiskCheck disk = DiskCheck::Look,
                                           FinishedOutputs finished = FinishedOutputs::Redo,
                                           const OutputSubfolders &tree = {});

// Jobs whose specs name their outputs already (a plan file's), made ready to
// run as one share of a batch: an output is never numbered on (a name taken
// when the job starts skips it), and with FinishedOutputs::Skip a job whose
// finished result stands under its name is skipped.
std::vector<PlannedJob> plan_as_given(std::vector<PlannedJob> jobs, FinishedOutputs finished);

// A planned job as a batch takes it.
Job job_of(const PlannedJob &job);

// The jobs of a plan, in its order, for a Batch.
std::vector<Job> jobs_of(const std::vector<PlannedJob> &plan);

} // namespace avbatch
