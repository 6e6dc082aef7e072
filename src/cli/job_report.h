#pragma once

// What avbatch-cli says about a finished job: the window's log line, or one
// JSON object, and the closing summary of the batch's counts.

#include "batch/batch.h"
#include "batch/planning.h"

#include <QString>

#include <cstddef>

namespace avbatch::cli {

QString outcome_name(JobOutcome o); // "done", "skipped", "failed"

// One JSON object on one line for the job of `plan` at `index`: position
// (from 1), source, output (the file the job wrote, or the finished result
// it found already there; null when nothing stands there for the job), audio (a replacement
// only), outcome, log (the log text) and seconds; and loudness_lufs and
// true_peak_dbtp when the job measured its output.
QString job_json(const PlannedJob &job, std::size_t index, const FinishedJob &finished);

// The closing line is summary_line (batch.h), which the window's log ends
// with too.
QString summary_json(const BatchCounts &counts, bool stopped);

} // namespace avbatch::cli
