#pragma once

// How the video jobs (the silent copy, the audio replacement) judge the end
// of their tool's run: a tool killed as hung, a non-zero exit status, and a
// status 0 that left no usable video are all failures of the job.

#include "media_ops/process_runner.h"
#include "media_ops/temp_output.h"

#include <QString>

#include <optional>

namespace avbatch {

// The failure text of a video job after its tool wrote to `temp`, or nothing
// when the file there is a video fit to become the output (with sound too
// when `with_sound`). The text is `first_line`, a line break and:
// - for a tool killed as hung, TOOL_HUNG_TEXT;
// - for a non-zero exit status, the cause where it is known and the error
//   tail (see tool_failure_text), with the temporary file's path given as
//   the output's (the user never sees the temporary name);
// - for status 0 with an unusable file, the reason (written_video_fault),
//   or the error tail as above when the tool's text tells of a refused
//   write (a full disk);
std::optional<QString> video_tool_failure(const RunResult &run, const TempOutput &temp,
                                          const QString &first_line, bool with_sound);

// The failure text of a job whose tool wrote sound alone to `temp`, as
// video_tool_failure gives it for a hung tool and a non-zero exit status;
// nothing after status 0 (the written length is measured next).
std::optional<QString> sound_tool_failure(const RunResult &run, const TempOutput &temp,
                                          const QString &first_line);

// Whether re-encoding the picture might help after a failed run: in
// fidelity mode (not `compat`), unless the tool was hung or the system
// refused the write (could_be_the_copy).
bool compat_might_help(const RunResult &run, bool compat);

} // namespace avbatch
