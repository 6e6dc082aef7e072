#pragma once

// Whether a file under an output's name is a finished result of a job, so
// that a batch run again after a crash or a power cut can leave it be.

#include "media_files/media_path.h"
#include "media_files/output_claims.h"

#include <optional>

namespace avbatch {

// What a job writes, and so what its finished result holds.
enum class ResultKind {
  Replacement,    // a picture and a sound, as long as the source's picture
  SilentCopy,     // a picture alone, as long as the source's picture
  ExtractedAudio, // a sound alone, as long as the source's sound, carrying the source's mark
};

// How far a finished result's length may be from the source's: the
// containers round, and the encoders pad their last frame.
inline constexpr double FINISHED_LENGTH_TOLERANCE = 0.5;

// Whether `output` opens as media with the streams a result of `kind` has
// and nothing else of picture or sound, each as long as the source's (within
// the tolerance), measured from what the data holds: a file cut off by a
// kill or a power cut, even one whose header states the full length, does
// not pass. An extracted file must also carry the mark of `source`
// (output_mark.h). False when either file cannot be read or the source has
// no stream of the length asked for, and, without opening it, when `output`
// is no regular file itself (regular_file_at: a link, a pipe, a device).
bool is_finished_result(const MediaPath &output, const MediaPath &source, ResultKind kind);

// Where one job looks for its finished result.
struct FinishedSearch {
  ResultKind kind = ResultKind::Replacement;
  // The name its output wanted before anything was in its way; the numbered
  // names after it (stem_1, stem_2, ...) are looked at too.
  MediaPath wanted;
  // With DiskCheck::AsIfEmpty names never number on: the planned name only.
  DiskCheck disk = DiskCheck::Look;
};

// The finished results the jobs of one batch look for, shared by its jobs:
// the names the batch's jobs are to write, which no other job takes for its
// own, and the files already recognised, each answering for one job only.
class FinishedLookup {
public:
  // A name a job of the batch is to write; all are added before any job runs.
  void add_planned(const MediaPath &output) { planned_.try_claim(output); }

  // The finished result of `source` (is_finished_result) among the files
  // `output` could stand under: with DiskCheck::Look the name it wanted,
  // then the numbered names of it found in the folder by number, leaving
  // out the names other jobs of the batch are to write; with
  // DiskCheck::AsIfEmpty `output` only. The file found is claimed for this
  // job. Nothing when there is none. Reads the files: for worker threads.
  std::optional<MediaPath> find(const MediaPath &source, const MediaPath &output,
                                const FinishedSearch &search);

private:
  OutputClaims planned_;
  OutputClaims recognised_;
};

} // namespace avbatch
