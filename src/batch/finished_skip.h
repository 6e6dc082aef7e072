#pragma once

// Running a batch again after a crash, a power cut or a few failed files:
// a job whose output is already there, finished, is left out instead of
// being done a second time under a numbered name.

#include "batch/planning.h"
#include "media_files/output_claims.h"
#include "media_ops/finished_result.h"

#include <QString>

#include <vector>

namespace avbatch {

// The log text of a job left out that way: "跳过（已完成）：" + the output's
// file name.
QString skipped_finished_text(const MediaPath &output);

// Whether `text` is such a log text.
bool is_skipped_finished_text(const QString &text);

// Makes each job of `plan` first look for a finished result (see
// is_finished_result) of its source among the files its output could stand
// under: the name it wanted and the numbered names (stem_1, stem_2, ...)
// found in the folder, leaving out the names other jobs of the plan are to
// write; with DiskCheck::AsIfEmpty, where names never number on, its planned
// name only. A job that finds one writes nothing and is skipped with
// skipped_finished_text; one that finds none runs as planned. One file
// answers for one job only, the first that claims it.
void skip_finished_results(std::vector<PlannedJob> &plan, ResultKind kind, DiskCheck disk);

} // namespace avbatch
