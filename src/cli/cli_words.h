#pragma once

// A job's result as avbatch-cli says it: the job's log text, then what the
// user may do about a failure in the command line's own option names.

#include "media_ops/job_result.h"

#include <QString>

namespace avbatch::cli {

// The advice of Advice::CompatMode: re-encoding is asked for with --mode compat.
inline constexpr const char *CLI_ADVICE_LINE = "建议：加上 --mode compat（重编码）再试。";

// The log text of `result` with its advice in the command line's words.
QString cli_log_text(const JobResult &result);

} // namespace avbatch::cli
