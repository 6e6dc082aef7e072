#pragma once

// From the command line's inputs and settings to the plan: the same intake,
// collection, settings and planner as the window's lists and commands.

#include "batch/command_plans.h"
#include "batch/planning.h"
#include "cli/cli_options.h"
#include "media_files/path_intake.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace avbatch::cli {

// The rows a window's list would get for these inputs, one after another:
// a file as it is given (as "添加文件" adds it), a folder replaced by the
// files below it that `filt` accepts, sorted by name (as "添加文件夹").
// Texts that name nothing stay: collecting the list drops them. Walks never
// enter the folder `scope` skips; names that cannot be read (see
// WalkScope::unreadable), given or found, are noted there instead. With
// `subfolders`, one entry per row is added there: where below its input
// folder the row's file was found (subfolder_below), none for an input given
// as it is.
QStringList list_rows(const QStringList &inputs, bool videos, WalkScope &scope,
                      QList<QStringList> *subfolders = nullptr);

// The inputs under which nothing exists, for a warning; those that name
// nothing because their names cannot be read are left to
// CliPlan::unreadable, those whose paths are too long for the system to
// unusable_inputs.
QStringList missing_inputs(const QStringList &inputs);

// -o, or else the window's suggestion for the first input that exists.
QString output_folder(const CliOptions &o);

struct CliPlan {
  std::vector<PlannedJob> jobs;      // the whole plan
  std::vector<std::size_t> selected; // the positions this run takes, in order
  QString error;                     // no video / no audio file: nothing planned
  QList<MediaPath> left_out;         // replace: videos in-order pairing gave no audio file
  QStringList unreadable;            // inputs left out: their names cannot be read
  QStringList too_long;              // found in folders, left out: their paths are too long
  // replace: how the videos were paired (left_out holds those that pairing
  // by name or by table left without an audio file too).
  PairingRule rule = PairingRule::InOrder;
};

// The whole plan (names as if the output folder were empty under --shard)
// and the positions of this run's share of it.
CliPlan make_plan(const CliOptions &o);

// A name as a field of a --plan line: a tab, a line break or another
// control character in it escaped as --json escapes it ("\t", "\n", "\r",
// "\u001b"), and outside Windows a backslash too ("\\"), so that a line
// is one job and a tab always ends a field.
QString plan_field(const QString &text);

// One line of --plan: position (from 1), source, output and, for a
// replacement, the audio file (plan_field each); separated by tabs.
QString plan_line(const PlannedJob &job, std::size_t index);

} // namespace avbatch::cli
