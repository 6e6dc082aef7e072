#pragma once

// Texts shared by the jobs: the skips for a taken name and for a finished
// result already there (all three), and the
// failure texts of the jobs that run the ffmpeg program on videos (the
// silent copy and the audio replacement).

#include "media_files/media_path.h"

#include <QString>
#include <QStringList>

namespace avbatch {

// "跳过（输出文件 <output name> 已存在）：<video name>": a job planned not to
// write over anything found its name taken.
QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output);

// "跳过（正在由另一个批处理生成）：<file name>": another run, started with the
// same output folder, is making `output` at this moment.
QString skipped_being_made_text(const MediaPath &output);

// "跳过（已完成）：<file name>": a job found its finished result, `finished`,
// already there (ExistingOutput::SkipFinished).
QString skipped_finished_text(const MediaPath &finished);

// Number of characters of the tool's error text a failure text shows.
inline constexpr int ERROR_TAIL_CHARS = 800;

// The lines of the tool's error text that can tell the user something: all
// but blank lines, ffmpeg's banner (its version, build and configuration,
// its libraries' versions), its listing of the inputs' and outputs' streams
// ("Input #", "Output #", "Stream #", "Metadata:", "Duration:", "Stream
// mapping:" and the lines indented below each), and what it prints on every
// run (status lines, the key help, the size summary, the H.264 encoder's
// settings and statistics).
QStringList telling_lines(const QString &stderr_text);

// The end of the tool's error text as a failure text shows it: the last
// whole telling_lines that fit in 800 characters, joined by LF and trimmed
// of white space at both ends; when the last line alone is longer, its last
// 800 characters. Characters are counted as Unicode code points, so a
// character outside the BMP is never cut in half.
QString error_tail(const QString &stderr_text);

// The error tail of a job whose tool was killed as hung.
inline constexpr const char *TOOL_HUNG_TEXT = "FFmpeg 无响应，已终止";

// Whether a failure with this error text could come from copying the
// picture, so that re-encoding it might help: not when the system refused
// to write (a full disk or quota, no permission, a read-only place, a file
// too large for the file system).
bool could_be_the_copy(const QString &stderr_text);

// Why a tool failed, as far as its own words tell.
enum class ToolFailureCause {
  Unknown,
  DiskFull,          // no space left on the device, or the quota used up
  NoWritePermission, // the output refused: no permission, a read-only place
  NotMedia,          // the input is no media file the tool can read
};

// The cause a tool's error text names, the first that applies in the order
// above. A refused permission counts only on a line that names `output`
// (the output's path as the tool was given it): a refusal to read is
// another matter.
ToolFailureCause tool_failure_cause(const QString &stderr_text, const QString &output = {});

// The cause in the user's words ("磁盘空间已满", "没有写入权限", "不是可用的媒体文件");
// empty for Unknown.
QString cause_text(ToolFailureCause cause);

// `first_line`, a line break, "原因：" and the cause's text and a line break
// where tool_failure_cause knows it, and the error tail.
QString tool_failure_text(const QString &first_line, const QString &stderr_text,
                          const QString &output = {});

} // namespace avbatch
