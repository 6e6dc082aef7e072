#include "media_ops/tool_outcome.h"

#include "media_ops/clip/written_video.h"
#include "media_ops/tool_texts.h"

namespace avbatch {

namespace {

// The tool names the file it writes as it was given it; the temporary file
// lies beside the output, so its name alone differs. The name (".avbatch-"
// and random digits) stands for nothing else.
QString as_the_output(QString stderr_text, const TempOutput &temp) {
  return stderr_text.replace(temp.path().name(), temp.target().name());
}

} // namespace

bool compat_might_help(const RunResult &run, bool compat) {
  return !compat && !run.stalled && could_be_the_copy(run.stderr_text);
}

std::optional<QString> video_tool_failure(const RunResult &run, const TempOutput &temp,
                                          const QString &first_line, bool with_sound) {
  if (run.stalled)
    return first_line + QLatin1Char('\n') + QString::fromUtf8(TOOL_HUNG_TEXT);
  // The output as the tool names it (once the temporary name is replaced).
  const QString output = tool_file_arg(temp.target());
  if (run.exit_status != 0)
    return tool_failure_text(first_line, as_the_output(run.stderr_text, temp), output);
  const std::optional<QString> fault = clip::written_video_fault(temp.path().qt_text(), with_sound);
  if (!fault)
    return std::nullopt;
  // Some versions of the tool end with status 0 after a failed write (a full
  // disk at the trailer): its own words say more than the broken file does.
  if (!could_be_the_copy(run.stderr_text))
    return tool_failure_text(first_line, as_the_output(run.stderr_text, temp), output);
  return tool_failure_text(first_line, *fault);
}

std::optional<QString> sound_tool_failure(const RunResult &run, const TempOutput &temp,
                                          const QString &first_line) {
  if (run.stalled)
    return first_line + QLatin1Char('\n') + QString::fromUtf8(TOOL_HUNG_TEXT);
  if (run.exit_status != 0)
    return tool_failure_text(first_line, as_the_output(run.stderr_text, temp),
                             tool_file_arg(temp.target()));
  return std::nullopt;
}

} // namespace avbatch
