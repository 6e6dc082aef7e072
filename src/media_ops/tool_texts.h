#pragma once

// Texts and rules shared by the jobs that run the ffmpeg program on videos
// (the silent copy and the audio replacement).

#include <QString>

namespace avbatch {

// Last line of every failure text in fidelity mode: points the user to the
// window's "视频输出" setting and its re-encoding choice.
inline constexpr const char *ADVICE_LINE = "建议：将「视频输出」切换为【兼容模式（重编码）】再试。";

// Number of characters of the tool's error text a failure text shows.
inline constexpr int ERROR_TAIL_CHARS = 800;

// The tool's error text trimmed of white space at both ends, then cut to its
// last 800 characters (all of it when shorter). Characters are counted as
// Unicode code points, so a character outside the BMP is never cut in half.
QString error_tail(const QString &stderr_text);

// `first_line`, a line break and the error tail; in fidelity mode (not
// compat) a further line break and ADVICE_LINE.
QString tool_failure_text(const QString &first_line, const QString &stderr_text, bool compat);

} // namespace avbatch
