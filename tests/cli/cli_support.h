#pragma once

// Running the real avbatch-cli binary from the tests.

#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <functional>

namespace avbatch::test {

// What one run of the program gave.
struct CliResult {
  int status = -1;
  QString out;
  QString err;
  QStringList out_lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

inline QString cli_path() {
  return QStringLiteral(AVBATCH_CLI_PATH);
}

// The environment of a run with the real ffmpeg. FFMPEG_EXE names a small
// script that answers the program's "-version" probe at once and hands
// every other run to the real ffmpeg: the probe has a 2-second limit, which
// a machine busy with a parallel test run can exceed, and a tool not found
// is not what these tests are about.
inline QProcessEnvironment real_ffmpeg_env() {
  static TempDir *dir = new TempDir; // for the whole test process
  static const QString wrapper = [] {
    const QString real = QStandardPaths::findExecutable("ffmpeg");
    return write_script(dir->file("ffmpeg"),
                        QString("if [ \"$1\" = -version ]; then echo 'ffmpeg version (wrapper)'; "
                                "exit 0; fi\nexec '%1' \"$@\"")
                            .arg(real));
  }();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FFMPEG_EXE", wrapper);
  return env;
}

// Starts the program with `args` in the folder `cwd` (the test's own when
// empty) and `env`.
inline void start_cli(QProcess &p, const QStringList &args, const QString &cwd = {},
                      const QProcessEnvironment &env = real_ffmpeg_env()) {
  p.setProcessEnvironment(env);
  if (!cwd.isEmpty())
    p.setWorkingDirectory(cwd);
  p.start(cli_path(), args);
  p.waitForStarted(-1);
}

inline CliResult finish_cli(QProcess &p) {
  p.waitForFinished(180000);
  CliResult r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline CliResult run_cli(const QStringList &args, const QString &cwd = {},
                         const QProcessEnvironment &env = real_ffmpeg_env()) {
  QProcess p;
  start_cli(p, args, cwd, env);
  p.closeWriteChannel();
  return finish_cli(p);
}

// The lines of `out` read as JSON objects; an unreadable line gives an
// empty object.
inline QList<QJsonObject> json_lines(const QString &out) {
  QList<QJsonObject> objects;
  for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
    objects << QJsonDocument::fromJson(line.toUtf8()).object();
  return objects;
}

// The job lines of a plan file (--plan --json) with the fields that say
// what is planned (position, source, output, audio, left_out), after its
// header line, which must name the format; nothing when it does not.
inline QList<QJsonObject> plan_lines(const QString &out) {
  QList<QJsonObject> lines = json_lines(out);
  if (lines.isEmpty() || lines.first()["format"].toString() != "avbatch-plan")
    return {};
  lines.removeFirst();
  QList<QJsonObject> planned;
  for (const QJsonObject &line : lines) {
    QJsonObject o;
    for (const char *key : {"position", "source", "output", "audio", "left_out"})
      if (line.contains(key))
        o.insert(key, line[key]);
    planned << o;
  }
  return planned;
}

} // namespace avbatch::test
