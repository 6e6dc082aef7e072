#pragma once

// What a job hands back when it has run: whether it did its work, the file
// it wrote and the entry the log shows for it. Whoever runs the job reads
// these fields; nobody reads the log text again to learn them.

#include "media_files/media_path.h"
#include "media_ops/clip/loudness.h"

#include <QString>

#include <optional>

namespace avbatch {

enum class JobOutcome {
  Done,    // the output was written
  Skipped, // nothing to do, or the name was taken: nothing written, no fault
  Failed,  // the job could not do its work
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Done;
  // The file the job wrote (Done only): the planned output, or the name it
  // numbered on to when a file appeared under that one while it ran.
  std::optional<MediaPath> written;
  // The job's entry in the log as the user reads it; may span several lines.
  QString log_text;
  // The loudness measured in the written file, when the job brought it to a
  // loudness and was asked to measure it.
  std::optional<clip::Loudness> loudness;
  // Skipped only: the job's finished result, found already there, that it
  // left as it was (ExistingOutput::SkipFinished).
  std::optional<MediaPath> finished_before = std::nullopt;

  static JobResult done(const MediaPath &written, const QString &log_text) {
    return {JobOutcome::Done, written, log_text, std::nullopt, std::nullopt};
  }
  static JobResult skipped(const QString &log_text) {
    return {JobOutcome::Skipped, std::nullopt, log_text, std::nullopt, std::nullopt};
  }
  static JobResult skipped_finished(const MediaPath &finished, const QString &log_text) {
    return {JobOutcome::Skipped, std::nullopt, log_text, std::nullopt, finished};
  }
  static JobResult failed(const QString &log_text) {
    return {JobOutcome::Failed, std::nullopt, log_text, std::nullopt, std::nullopt};
  }
};

} // namespace avbatch
