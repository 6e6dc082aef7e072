#pragma once

// The jobs' texts name the window's settings where they give advice; the
// command line names its own options instead.

#include <QString>

namespace avbatch::cli {

// The advice line of the CLI: re-encoding is asked for with --mode compat.
inline constexpr const char *CLI_ADVICE_LINE = "建议：加上 --mode compat（重编码）再试。";

// A job's result text as avbatch-cli shows it: the advice line that points
// to the window's "视频输出" setting becomes CLI_ADVICE_LINE.
QString in_cli_words(const QString &result_text);

} // namespace avbatch::cli
