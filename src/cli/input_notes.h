#pragma once

// What avbatch-cli tells the user about inputs it will not use, on standard
// error, so that nothing named on the command line drops out without a word.

#include "batch/command_plans.h"
#include "media_files/media_path.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace avbatch::cli {

// One line for each input that exists but gives no media file: a file whose
// extension is not a video's (an audio file's with `videos` false), a pipe,
// a device or another thing that is no regular file, and a folder (also
// one named like a file, "x.mp4") in which the folder walk finds no such
// file at any depth (hidden files and the program's temporaries are not
// counted) and nothing whose path is too long to look at (which the plan
// names, CliPlan::too_long).
// Also each input whose path is longer than the system allows
// (too_long_input), which cannot be looked at. Inputs under which nothing
// exists are not among them (missing_inputs).
QStringList unusable_inputs(const QStringList &inputs, bool videos);

// Whether the path the input `text` names is longer than the system allows.
bool too_long_input(const QString &text);

// The warning for those videos: how many got no audio file, and that
// --cycle or --random gives every video one.
QString left_out_warning(int count);
// The same warning for the videos that `rule` left without an audio file:
// pairing by name and by table say why in their own words.
QString left_out_warning(int count, PairingRule rule);

// A --plan line for a video left out: "-", its path and why, separated by
// tabs; or, with `json`, one JSON object with "left_out" true.
QString left_out_plan_line(const MediaPath &video, bool json);

} // namespace avbatch::cli
