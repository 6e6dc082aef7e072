#include "cli/cli_words.h"

#include "media_ops/tool_texts.h"

namespace avbatch::cli {

QString in_cli_words(const QString &result_text) {
  // The advice is always the text's last line.
  const QString advice = QString::fromUtf8(ADVICE_LINE);
  if (!result_text.endsWith(QLatin1Char('\n') + advice))
    return result_text;
  return result_text.left(result_text.size() - advice.size()) + QString::fromUtf8(CLI_ADVICE_LINE);
}

} // namespace avbatch::cli
