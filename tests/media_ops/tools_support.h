#pragma once

// Stand-ins for the ffmpeg program (tiny shell scripts) and guards that put
// the process environment back after a test changes it.

#include "media_ops/ffmpeg_tool.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace avbatch::test {

// Restores one environment variable, present or absent, when it goes.
class EnvGuard {
public:
  explicit EnvGuard(const char *name) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
      saved_ = qgetenv(name);
  }
  ~EnvGuard() {
    if (saved_)
      qputenv(name_, *saved_);
    else
      qunsetenv(name_);
  }
  void set(const QString &value) { qputenv(name_, value.toLocal8Bit()); }
  void unset() { qunsetenv(name_); }
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;

private:
  const char *name_;
  std::optional<QByteArray> saved_;
};

// A tool that answers "-version" like ffmpeg and, when log is given, appends
// its own path to log each time it runs.
inline QString write_working_tool(const QString &path, const QString &log = {}) {
  QString body;
  if (!log.isEmpty())
    body += QString("echo \"$0\" >> '%1'\n").arg(log);
  body += "echo 'ffmpeg version 9.9-fake'\nexit 0";
  return write_script(path, body);
}

// Prints its version like a working tool but exits with status 1.
inline QString write_failing_tool(const QString &path) {
  return write_script(path, "echo 'ffmpeg version 9.9-fake'\nexit 1");
}

// Never answers: sleeps far past any time limit.
inline QString write_sleeping_tool(const QString &path, int seconds = 30) {
  return write_script(path, QString("exec /bin/sleep %1").arg(seconds));
}

// A stand-in for a whole ffmpeg run: records its arguments, one a line, in
// args_log, writes at its last argument (the output) finished_video(seconds)
// when `status` is 0 (a job accepts it when its source is as long) and a
// broken file otherwise, prints the file stderr_file
// (when given) to its error stream and exits with status.
inline QString write_recording_tool(const QString &path, const QString &args_log, int status,
                                    const QString &stderr_file = {}, double seconds = 0.5) {
  QString body = QString("{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                         "done; } > '%1'\n"
                         "eval \"last=\\${$#}\"\n")
                     .arg(args_log);
  if (status == 0)
    body += QString("cat '%1' > \"$last\"\n").arg(finished_video(seconds));
  else
    body += "printf 'not a real video' > \"$last\"\n";
  if (!stderr_file.isEmpty())
    body += QString("cat '%1' >&2\n").arg(stderr_file);
  body += QString("exit %1").arg(status);
  return write_script(path, body);
}

// write_recording_tool at `path`, located as the program's tool.
inline QString locate_recording_tool(const QString &path, const QString &args_log, int status,
                                     const QString &stderr_file = {}, double seconds = 0.5) {
  const QString tool = write_recording_tool(path, args_log, status, stderr_file, seconds);
  set_ffmpeg_bin(tool);
  return tool;
}

} // namespace avbatch::test
