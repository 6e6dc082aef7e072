#pragma once

// The plan file: a batch planned once and written out whole, one JSON
// object a line, so that several machines (or one machine later) run
// exactly these jobs without reading any folder again. Its first line names
// the format and its version; every other line is one job's whole spec:
// kind, source, audio files, output, options, the identities of the files
// it reads and its fingerprint.

#include "batch/planning.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace avbatch {

inline constexpr const char *PLAN_FORMAT = "avbatch-plan";
inline constexpr int PLAN_VERSION = 1;

// The first line: format, version, and the number of jobs. It has no
// "source", so a reader of job lines tells it apart.
QString plan_header_line(std::size_t jobs);

// One job's line, `index` counted from 0 (its "position" from 1). Reads the
// job's files for their identities and fingerprint.
QString plan_job_line(const PlannedJob &job, std::size_t index);

// What a plan file holds, as jobs ready to run: each output under the name
// the plan gave it, never numbered on (a name taken when the job starts
// skips the job, as in a share of a batch); with FinishedOutputs::Skip a job
// whose finished result is under its name is skipped. Each job first checks
// that its files are still the ones planned (FailReason::SourceMissing,
// SourceChanged). `error` (Chinese, naming the line) when the text is no
// plan file this program can read; nothing is then planned.
struct ReadPlan {
  std::vector<PlannedJob> jobs;
  QString error;
};
ReadPlan read_plan(const QByteArray &text, FinishedOutputs finished);

} // namespace avbatch
