#include "media_ops/tool_texts.h"

namespace avbatch {

QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output) {
  return QStringLiteral("跳过（输出文件 %1 已存在）：").arg(output.name()) + video_path.name();
}

QString skipped_finished_text(const MediaPath &finished) {
  return QStringLiteral("跳过（已完成）：") + finished.name();
}

QString error_tail(const QString &stderr_text) {
  const QString text = stderr_text.trimmed();
  qsizetype start = text.size();
  for (int kept = 0; kept < ERROR_TAIL_CHARS && start > 0; ++kept) {
    --start;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
      --start;
  }
  return text.mid(start);
}

bool could_be_the_copy(const QString &stderr_text) {
  // The system's own words, as ffmpeg prints them (strerror) on every
  // platform.
  static const char *const refusals[] = {
      "No space left on device", "Disk quota exceeded",   "Permission denied",
      "Operation not permitted", "Read-only file system", "File too large",
  };
  for (const char *refusal : refusals)
    if (stderr_text.contains(QLatin1String(refusal), Qt::CaseInsensitive))
      return false;
  return true;
}

QString tool_failure_text(const QString &first_line, const QString &stderr_text) {
  return first_line + QLatin1Char('\n') + error_tail(stderr_text);
}

} // namespace avbatch
