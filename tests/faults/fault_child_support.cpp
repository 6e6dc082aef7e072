/*
 * Starts this same program again for a single test and reports how that run went. The folder
 * travels in an environment variable whose mere presence tells the new process that it is a child,
 * so both sides must use the same name. A run that never starts returns with the defaults of
 * ChildRun.
 */
#include "fault_child_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace avbatch::test {

namespace {
constexpr const char *DIR_VARIABLE = "AVBATCH_FAULT_DIR";
}

bool in_child() {
  return qEnvironmentVariableIsSet(DIR_VARIABLE);
}

QString child_dir() {
  return qEnvironmentVariable(DIR_VARIABLE);
}

ChildRun run_child(const QString &name, const QString &dir, bool as_nobody, int timeout_ms) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(DIR_VARIABLE, dir);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  if (as_nobody) {
    // Looked up here: between fork and exec only plain system calls are safe.
    const passwd *pw = ::getpwnam("nobody");
    const uid_t uid = pw ? pw->pw_uid : 65534;
    const gid_t gid = pw ? pw->pw_gid : 65534;
    // The user id goes last: once setuid() has given up root, the groups can no longer be changed.
    p.setChildProcessModifier([uid, gid] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ::_exit(CHILD_CANNOT_DROP);
    });
  }
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_filter=%1.%2").arg(CHILD_SUITE, name)});
  ChildRun run;
  run.started = p.waitForStarted(30000);
  if (!run.started)
    return run;
  run.finished = p.waitForFinished(timeout_ms);
  if (!run.finished) {
    p.kill();
    p.waitForFinished(-1);
  }
  // A crash or the kill above gives -1, which no normal exit status (0 to 255) equals.
  run.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.output = QString::fromUtf8(p.readAll());
  return run;
}

} // namespace avbatch::test
