#pragma once

// Texts shared by the jobs: the skips for a taken name and for a finished
// result already there (all three), and the
// failure texts of the jobs that run the ffmpeg program on videos (the
// silent copy and the audio replacement).

#include "media_files/media_path.h"

#include <QString>

namespace avbatch {

// "跳过（输出文件 <output name> 已存在）：<video name>": a job planned not to
// write over anything found its name taken.
QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output);

// "跳过（已完成）：<file name>": a job found its finished result, `finished`,
// already there (ExistingOutput::SkipFinished).
QString skipped_finished_text(const MediaPath &finished);

// Number of characters of the tool's error text a failure text shows.
inline constexpr int ERROR_TAIL_CHARS = 800;

// The tool's error text trimmed of white space at both ends, then cut to its
// last 800 characters (all of it when shorter). Characters are counted as
// Unicode code points, so a character outside the BMP is never cut in half.
QString error_tail(const QString &stderr_text);

// The error tail of a job whose tool was killed as hung.
inline constexpr const char *TOOL_HUNG_TEXT = "FFmpeg 无响应，已终止";

// Whether a failure with this error text could come from copying the
// picture, so that re-encoding it might help: not when the system refused
// to write (a full disk or quota, no permission, a read-only place, a file
// too large for the file system).
bool could_be_the_copy(const QString &stderr_text);

// `first_line`, a line break and the error tail.
QString tool_failure_text(const QString &first_line, const QString &stderr_text);

} // namespace avbatch
