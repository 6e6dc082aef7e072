#pragma once

// A job's result as the window's log shows it: the job's log text, then
// what the user may do about a failure, naming the window's own controls.

#include "media_ops/job_result.h"

#include <QString>

namespace avbatch {

// The advice of Advice::CompatMode: the "视频输出" setting's re-encoding choice.
inline constexpr const char *ADVICE_LINE = "建议：将「视频输出」切换为【兼容模式（重编码）】再试。";

// The log text of `result` with its advice in the window's words.
QString window_log_text(const JobResult &result);

} // namespace avbatch
