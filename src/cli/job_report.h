#pragma once

// What avbatch-cli says about a finished job: the window's log line, or one
// JSON object, and the counts of the closing summary.

#include "batch/planning.h"

#include <QString>

#include <cstddef>

namespace avbatch::cli {

enum class Outcome { Done, Skipped, Failed };

// Read from the result text's outcome phrase (its first line up to the first
// "："): "出错" or a phrase with "失败" is a failure, one that begins with
// "跳过" a skip, every other one (…完成) done.
Outcome outcome_of(const QString &result_text);

QString outcome_name(Outcome o); // "done", "skipped", "failed"

// The file a finished job wrote: the planned output, or, when the job had to
// take another name because a file appeared under the planned one while it
// ran, that name (which its result text gives) in the same folder. For a
// job skipped because its output was there, finished, that file.
MediaPath written_output(const PlannedJob &job, const QString &result_text);

// One JSON object on one line: position (from 1), source, output, audio (a
// replacement only), outcome, log (the result text) and seconds.
QString job_json(const PlannedJob &job, std::size_t index, const QString &result_text,
                 double seconds);

struct Tally {
  int done = 0;
  int skipped = 0;
  int failed = 0;
  int planned = 0;          // jobs this run was to run
  int skipped_finished = 0; // of the skipped: their output was there, finished
  void add(Outcome o);
  int finished() const { return done + skipped + failed; }
};

// The closing line: "共 N 个任务：完成 a 个，跳过 b 个，失败 c 个", with
// "（其中已完成 e 个）" after the skipped when some were skipped as finished,
// and, after a stop, "，未运行 d 个".
QString summary_line(const Tally &t, bool stopped);
QString summary_json(const Tally &t, bool stopped);

} // namespace avbatch::cli
