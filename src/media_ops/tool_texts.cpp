#include "media_ops/tool_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace avbatch {

namespace {

qsizetype code_points(QStringView text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i, ++n)
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
  return n;
}

// The last `count` code points of `text`; a character outside the BMP is
// never cut in half.
QString last_code_points(const QString &text, qsizetype count) {
  qsizetype start = text.size();
  for (qsizetype kept = 0; kept < count && start > 0; ++kept) {
    --start;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
      --start;
  }
  return text.mid(start);
}

bool starts_with_any(QStringView text, std::initializer_list<const char *> heads) {
  for (const char *head : heads)
    if (text.startsWith(QLatin1String(head)))
      return true;
  return false;
}

// ffmpeg's opening lines: its version, how it was built, and the version of
// each of its libraries ("  libavutil      57. 28.100 / 57. 28.100").
bool is_banner_line(QStringView line) {
  static const QRegularExpression library_version(
      QStringLiteral("^lib\\w+\\s+\\d+\\.\\s*\\d+\\.\\s*\\d+\\s*/\\s*\\d+\\.\\s*\\d+\\.\\s*\\d+$"));
  return starts_with_any(line, {"ffmpeg version ", "built with ", "configuration:"}) ||
         library_version.match(line.toString()).hasMatch();
}

// A line that opens ffmpeg's listing of an input's or output's streams; the
// lines indented below it belong to it.
bool opens_listing(QStringView line) {
  return starts_with_any(
      line, {"Input #", "Output #", "Stream #", "Metadata:", "Duration:", "Stream mapping:"});
}

// What ffmpeg prints on every run whatever happens: its status lines, its
// key help, the size summary, and the H.264 encoder's settings and
// statistics.
bool is_routine_line(QStringView line) {
  if (starts_with_any(line, {"frame=", "size="}) && line.contains(QLatin1String(" time=")))
    return true;
  // The summary may come with the muxer's name in front ("[out#0/mp4 @ …]").
  if (line.startsWith(QLatin1String("Press [q] to stop")) ||
      (line.contains(QLatin1String("video:")) && line.contains(QLatin1String("muxing overhead"))))
    return true;
  static const QRegularExpression encoder_report(QStringLiteral(
      "^\\[libx264 @ [^\\]]*\\] (using SAR|using cpu capabilities|profile |264 - core |"
      "frame [IPB]:|consecutive B-frames|mb [IPB] |8x8 transform|coded y|i16 |i8 |i4 |i8c |"
      "Weighted P-Frames|ref [PB] L|kb/s:)"));
  return line.startsWith(QLatin1String("[libx264 @ ")) &&
         encoder_report.match(line.toString()).hasMatch();
}

qsizetype indent_of(QStringView line) {
  qsizetype n = 0;
  while (n < line.size() && line[n].isSpace())
    ++n;
  return n;
}

} // namespace

QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output) {
  return QStringLiteral("跳过（输出文件 %1 已存在）：").arg(output.name()) + video_path.name();
}

QString skipped_being_made_text(const MediaPath &output) {
  return QStringLiteral("跳过（正在由另一个批处理生成）：") + output.name();
}

QString skipped_finished_text(const MediaPath &finished) {
  return QStringLiteral("跳过（已完成）：") + finished.name();
}

QStringList telling_lines(const QString &stderr_text) {
  QStringList kept;
  qsizetype listing_indent = -1; // inside a listing: the indent of its first line
  for (QStringView line : QStringView(stderr_text).split(QLatin1Char('\n'))) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty())
      continue;
    const qsizetype indent = indent_of(line);
    if (listing_indent >= 0 && indent > listing_indent)
      continue;
    listing_indent = -1;
    if (opens_listing(trimmed)) {
      listing_indent = indent;
      continue;
    }
    if (is_banner_line(trimmed) || is_routine_line(trimmed))
      continue;
    kept << line.toString();
  }
  return kept;
}

QString error_tail(const QString &stderr_text) {
  const QStringList lines = telling_lines(stderr_text);
  if (lines.isEmpty())
    return {};
  // Whole lines from the end while they fit; a last line longer than the
  // whole tail gives its end.
  qsizetype first = lines.size() - 1;
  qsizetype used = code_points(lines.last().trimmed());
  if (used > ERROR_TAIL_CHARS)
    return last_code_points(lines.last().trimmed(), ERROR_TAIL_CHARS);
  while (first > 0) {
    const qsizetype more = code_points(lines[first - 1]) + 1;
    if (used + more > ERROR_TAIL_CHARS)
      break;
    used += more;
    --first;
  }
  return lines.mid(first).join(QLatin1Char('\n')).trimmed();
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

ToolFailureCause tool_failure_cause(const QString &stderr_text, const QString &output) {
  const QStringList lines = stderr_text.split(QLatin1Char('\n'));
  auto any_line = [&](std::initializer_list<const char *> words, bool naming_output) {
    for (const QString &line : lines) {
      if (naming_output && (output.isEmpty() || !line.contains(output)))
        continue;
      for (const char *word : words)
        if (line.contains(QLatin1String(word), Qt::CaseInsensitive))
          return true;
    }
    return false;
  };
  // In order of what decides: a full disk fails whatever else went wrong.
  if (any_line({"No space left on device", "Disk quota exceeded"}, false))
    return ToolFailureCause::DiskFull;
  if (any_line({"Permission denied", "Read-only file system"}, true))
    return ToolFailureCause::NoWritePermission;
  if (any_line({"Invalid data found when processing input", "moov atom not found",
                "EBML header parsing failed", "Format not on whitelist"},
               false))
    return ToolFailureCause::NotMedia;
  return ToolFailureCause::Unknown;
}

QString cause_text(ToolFailureCause cause) {
  switch (cause) {
  case ToolFailureCause::DiskFull:
    return QStringLiteral("磁盘空间已满");
  case ToolFailureCause::NoWritePermission:
    return QStringLiteral("没有写入权限");
  case ToolFailureCause::NotMedia:
    return QStringLiteral("不是可用的媒体文件");
  case ToolFailureCause::Unknown:
    break;
  }
  return {};
}

QString tool_failure_text(const QString &first_line, const QString &stderr_text,
                          const QString &output) {
  QString text = first_line + QLatin1Char('\n');
  const ToolFailureCause cause = tool_failure_cause(stderr_text, output);
  if (cause != ToolFailureCause::Unknown)
    text += QStringLiteral("原因：") + cause_text(cause) + QLatin1Char('\n');
  text += error_tail(stderr_text);
  return text;
}

} // namespace avbatch
