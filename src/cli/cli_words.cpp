/*
 * Adds to a job's log text a hint naming this program's own options, chosen by the result's
 * advice; without advice the text passes unchanged.
 */
#include "cli/cli_words.h"

namespace avbatch::cli {

QString cli_log_text(const JobResult &result) {
  switch (result.advice) {
  case Advice::None:
    break;
  case Advice::CompatMode:
    return result.log_text + QLatin1Char('\n') + QString::fromUtf8(CLI_ADVICE_LINE);
  case Advice::BitrateForm:
    return result.log_text + QStringLiteral("请用 --bitrate 给出如 128k、192k、320k 的值。");
  }
  return result.log_text;
}

} // namespace avbatch::cli
