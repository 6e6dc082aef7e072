#include "shell/about_box.h"

#include "media_ops/ffmpeg_tool.h"
#include "media_ops/process_runner.h"
#include "shell/program_identity.h"
#include "version.h"

#include <QDir>

#include <exception>

namespace avbatch {

namespace {

// The first line of the tool's answer to "-version", or why there is none.
QString tool_version_line(const QString &tool) {
  try {
    // As long as the search waits for it: the box shows only after the
    // answer, so a tool that hangs must not hold the window.
    const RunResult run = run_tool({tool, QStringLiteral("-version")}, PROBE_LIMIT_MS);
    if (run.timed_out)
      return QStringLiteral("（未能读取版本信息：%1 秒内没有回答）").arg(PROBE_LIMIT_MS / 1000);
    const QString first = run.stdout_text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (run.exit_status == 0 && !first.isEmpty())
      return first;
    return QStringLiteral("（未能读取版本信息，退出码 %1）").arg(run.exit_status);
  } catch (const std::exception &e) {
    return QStringLiteral("（无法运行：%1）").arg(QString::fromUtf8(e.what()));
  }
}

// The places in the order the search tries them. FFMPEG_EXE shows its value
// when that is not simply the tool in use (the program sets it to the tool it
// found when the user had not).
QStringList searched_places(const ToolPlaces &places, const std::optional<QString> &in_use) {
  const QString from_env = qEnvironmentVariable("FFMPEG_EXE");
  QString env = QStringLiteral("环境变量 FFMPEG_EXE");
  if (from_env.isEmpty())
    env += QStringLiteral("（未设置）");
  else if (from_env != in_use)
    env += QStringLiteral("：") + from_env;
  QStringList list{env};
  for (const QString &candidate : ffmpeg_candidates(places))
    list << QDir::toNativeSeparators(candidate);
  list << QStringLiteral("系统 PATH 中的 %1").arg(ffmpeg_file_name());
  return list;
}

} // namespace

QString about_text(const ToolPlaces &places) {
  QStringList lines{QString::fromUtf8(PROGRAM_NAME),
                    QStringLiteral("版本：") + QString::fromUtf8(AVBATCH_VERSION),
                    QString::fromUtf8(WEB_ADDRESS), QString()};
  std::optional<QString> bin = ffmpeg_bin();
  if (bin && bin->isEmpty())
    bin.reset();
  if (bin) {
    const QString tool = ffmpeg_tool_path();
    lines << QStringLiteral("FFmpeg：") + QDir::toNativeSeparators(tool) << tool_version_line(tool);
  } else {
    lines << QStringLiteral("FFmpeg：未找到（开始处理时会再次查找）");
  }
  lines << QString() << QStringLiteral("查找 FFmpeg 的位置（依次）：");
  const QStringList searched = searched_places(places, bin);
  for (qsizetype i = 0; i < searched.size(); ++i)
    lines << QStringLiteral("%1）%2").arg(i + 1).arg(searched[i]);
  return lines.join(QLatin1Char('\n'));
}

} // namespace avbatch
