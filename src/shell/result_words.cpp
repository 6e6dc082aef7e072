/*
 * Appends to a job's log text the hint its advice calls for; with Advice::None the text is
 * returned unchanged.
 */
#include "shell/result_words.h"

namespace avbatch {

QString window_log_text(const JobResult &result) {
  switch (result.advice) {
  case Advice::None:
    break;
  case Advice::CompatMode:
    return result.log_text + QLatin1Char('\n') + QString::fromUtf8(ADVICE_LINE);
  case Advice::BitrateForm:
    return result.log_text + QStringLiteral("请在「比特率：」中填写如 128k、192k、320k 的值。");
  }
  return result.log_text;
}

} // namespace avbatch
