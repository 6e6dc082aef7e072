#include "media_ops/ffmpeg_tool.h"

#include "media_ops/tool_process.h"
#include "media_ops/tool_search_platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

namespace avbatch {

namespace {

constexpr const char *FFMPEG_EXE_VAR = "FFMPEG_EXE";

std::mutex bin_mutex;
std::optional<QString> bin_path;
QString bin_notice; // see ffmpeg_search_notice

QString join(const QString &dir, const QString &relative) {
  return QDir(dir).filePath(relative);
}

// Hands the located tool to everything that reads FFMPEG_EXE (the clip layer,
// child processes), unless the user has set the variable, even to nothing.
void publish_ffmpeg_exe(const QString &path) {
  if (qEnvironmentVariableIsSet(FFMPEG_EXE_VAR))
    return;
  set_path_variable(FFMPEG_EXE_VAR, path);
}

ToolSearchResult search_and_publish(const ToolPlaces &places) {
  try {
    ToolSearchResult search = search_ffmpeg(places);
    if (search.tool)
      publish_ffmpeg_exe(*search.tool);
    return search;
  } catch (...) {
    return {};
  }
}

// The tool a search found, and what the user must hear of that search.
void take_search(const ToolSearchResult &search) {
  std::lock_guard lock(bin_mutex);
  bin_path = search.tool;
  bin_notice = search.notice;
}

} // namespace

ToolPlaces ToolPlaces::current() {
  ToolPlaces places;
  const QString dir = QCoreApplication::applicationDirPath();
  const QString resolved = QFileInfo(dir).canonicalFilePath();
  places.app_dir = resolved.isEmpty() ? dir : resolved;
  places.bundle_resource_dir = bundle_resource_dir_of(places.app_dir);
  return places;
}

QStringList ffmpeg_candidates(const ToolPlaces &places) {
  const QString e = ffmpeg_file_name();
  QStringList candidates;
  if (places.bundle_resource_dir) {
    candidates << join(*places.bundle_resource_dir, "ffmpeg/" + e)
               << join(*places.bundle_resource_dir, "ffmpeg/bin/" + e);
  }
  candidates << join(places.app_dir, "ffmpeg/bin/" + e) << join(places.app_dir, "ffmpeg/" + e)
             << join(places.app_dir, e);
  return candidates;
}

bool is_allowed_tool_file(const QString &p, PathFlavour flavour) {
  if (flavour == PathFlavour::Posix)
    return true;
  // Windows runs a .bat or .cmd file through cmd.exe, which would parse the
  // file names in the command line again; only a program file is run.
  return p.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

ProbeAnswer probe_ffmpeg(const QString &p, int limit_ms) {
  if (p.isEmpty() || !is_allowed_tool_file(p))
    return ProbeAnswer::Fails;
  const QFileInfo info(p);
  if (!info.exists() || !info.isFile())
    return ProbeAnswer::Fails;
  QDeadlineTimer deadline(limit_ms);
  QProcess proc;
  prepare_tool_process(proc);
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardErrorFile(QProcess::nullDevice());
  // Absolute, so that a bare relative name means the file in the current
  // folder and is never looked up on the search path.
  proc.start(info.absoluteFilePath(), {QStringLiteral("-version")});
  qint64 pid = 0;
  ProbeAnswer answer = ProbeAnswer::NoAnswer;
  if (proc.waitForStarted(deadline.remainingTime())) {
    adopt_started_tool(proc);
    pid = proc.processId();
  }
  if (pid != 0 && proc.waitForFinished(deadline.remainingTime()))
    answer = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0 ? ProbeAnswer::Works
                                                                               : ProbeAnswer::Fails;
  else if (proc.state() == QProcess::NotRunning)
    answer = ProbeAnswer::Fails;
  if (proc.state() != QProcess::NotRunning) {
    kill_tool_tree(proc.processId());
    proc.kill();
    proc.waitForFinished(-1);
  }
  end_tool_group(pid);
  return answer;
}

bool is_working_ffmpeg(const QString &p) {
  return probe_ffmpeg(p) == ProbeAnswer::Works;
}

ToolSearchResult search_ffmpeg(const ToolPlaces &places) {
  QStringList places_in_order;
  const QString from_env = qEnvironmentVariable(FFMPEG_EXE_VAR);
  if (!from_env.isEmpty())
    places_in_order << from_env;
  places_in_order << ffmpeg_candidates(places);
  QString on_path = QStandardPaths::findExecutable(ffmpeg_file_name());
  if (on_path.isEmpty())
    on_path = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (!on_path.isEmpty())
    places_in_order << on_path;

  std::optional<QString> found;
  std::optional<ProbeAnswer> env_answer;
  QStringList unanswered;
  for (const QString &candidate : places_in_order) {
    const ProbeAnswer answer = probe_ffmpeg(candidate);
    if (!env_answer && !from_env.isEmpty())
      env_answer = answer;
    if (answer == ProbeAnswer::Works) {
      found = candidate;
      break;
    }
    if (answer == ProbeAnswer::NoAnswer)
      unanswered << candidate;
  }
  // A busy machine can keep a working tool from answering in time; it is
  // only reported missing when it does not answer in the longer limit either.
  for (qsizetype i = 0; !found && i < unanswered.size(); ++i)
    if (probe_ffmpeg(unanswered[i], SLOW_PROBE_LIMIT_MS) == ProbeAnswer::Works)
      found = unanswered[i];

  ToolSearchResult search{found, {}};
  // The user named a tool and gets another: never without a word.
  if (found && env_answer && *found != from_env) {
    const QString named = QDir::toNativeSeparators(from_env);
    const QString taken = QDir::toNativeSeparators(*found);
    search.notice = *env_answer == ProbeAnswer::NoAnswer
                        ? QStringLiteral("环境变量 FFMPEG_EXE 指定的 %1 在 %2 秒内没有回应 "
                                         "-version，已改用 %3")
                              .arg(named)
                              .arg(PROBE_LIMIT_MS / 1000)
                              .arg(taken)
                        : QStringLiteral("环境变量 FFMPEG_EXE 指定的 %1 无法使用（不存在、"
                                         "不可执行或运行 -version 出错），已改用 %2")
                              .arg(named, taken);
  }
  return search;
}

std::optional<QString> resolve_ffmpeg_exe(const ToolPlaces &places) {
  return search_ffmpeg(places).tool;
}

std::optional<QString> ffmpeg_bin() {
  std::lock_guard lock(bin_mutex);
  return bin_path;
}

void set_ffmpeg_bin(const std::optional<QString> &path) {
  take_search({path, {}});
}

QString ffmpeg_search_notice() {
  std::lock_guard lock(bin_mutex);
  return bin_notice;
}

QString ffmpeg_tool_path() {
  const std::optional<QString> bin = ffmpeg_bin();
  if (!bin || bin->isEmpty())
    return QStringLiteral("ffmpeg");
  // A relative FFMPEG_EXE was probed from the current folder; a bare name
  // handed to the process runner would be looked up on the search path.
  return QFileInfo(*bin).isRelative() ? QFileInfo(*bin).absoluteFilePath() : *bin;
}

void locate_ffmpeg_at_startup(const ToolPlaces &places) {
  take_search(search_and_publish(places));
}

bool ensure_ffmpeg_located(const ToolPlaces &places) {
  if (ffmpeg_bin())
    return true;
  const ToolSearchResult search = search_and_publish(places);
  if (search.tool)
    take_search(search);
  return search.tool.has_value();
}

QString missing_ffmpeg_message(const ToolPlaces &places) {
  const QString e = ffmpeg_file_name();
  const QString app_tool = QDir::toNativeSeparators(join(places.app_dir, "ffmpeg/bin/" + e));
  const QStringList lines{
      QStringLiteral("未检测到 FFmpeg，无法进行音视频处理。"),
      QString(),
      QStringLiteral("请按以下任一方式放置 ffmpeg："),
      QStringLiteral("1）程序同级目录：") + app_tool,
      QStringLiteral("   （即：把 ffmpeg 解压后的 bin 目录放到程序同级的 ffmpeg/bin 下）"),
      QStringLiteral("2）打包资源目录：<打包资源目录>/ffmpeg/ffmpeg(.exe)（如你在打包时内置）"),
      QStringLiteral("3）或设置环境变量 FFMPEG_EXE 指向 ffmpeg 可执行文件"),
      QStringLiteral("4）或将 ffmpeg 加入系统 PATH（不推荐但也可用）"),
  };
  return lines.join(QLatin1Char('\n'));
}

} // namespace avbatch
