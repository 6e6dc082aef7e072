#pragma once

// What every fault case checks after a batch, whatever went wrong in it: the
// log told each job once, the inputs and the files that were already in the
// output folder are as they were, no tool runs on, and no temporary file is
// left behind.

#include "shell/window_fixture.h"

#include "batch/batch.h"
#include "support/test_support.h"
#include <QMap>

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable failure messages for what the checks compare (QString's is in
// test_support.h).
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << "{" << l.join(" | ").toStdString() << "}";
}
inline void PrintTo(const QMap<QString, QString> &m, std::ostream *os) {
  for (auto it = m.begin(); it != m.end(); ++it)
    *os << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
}

namespace avbatch::test {

// Every file below `root` (by path relative to it) with its size, its
// modification time and a hash of its bytes.
QMap<QString, QString> snapshot(const QString &root);

// The processes, zombies aside, whose parent is this test process, as
// "pid name" texts.
QStringList live_children();

// The processes, zombies and this one aside, whose command line mentions
// `text` (a temporary folder): they are working on this test's files.
QStringList processes_mentioning(const QString &text);

// Waits up to `ms` for processes_mentioning(text) to become empty (a killed
// process takes a moment to go); returns what is left.
QStringList lingering_processes(const QString &text, int ms = 1000);

// The program's temporary files below `root`: names beginning ".avbatch-"
// and the replacement's "<stem>_tmp_audio_<8 hex>.m4a".
QStringList temporary_files(const QString &root);

// One job's entry in the log: its first line begins with an outcome phrase
// ("提取完成：", "出错：", "静音失败（…）：" ...); the lines after it (the
// tool's error text, the advice line) belong to it. The stop notice is an
// entry of its own; the summary line that closes the log is left out.
struct LogEntry {
  QString first;
  QString text;
};
QList<LogEntry> log_entries(const QString &log);

inline const QString STOP_TEXT = QString::fromUtf8(avbatch::STOP_NOTICE);

// The window of the window's tests, the tool in place, and the reports of
// its batches.
struct Window : TestWindow {
  ToolInPlace tool;
  std::vector<FinishedJob> reports; // every job reported, in report order

  Window() {
    QObject::connect(&app.batch(), &Batch::job_finished,
                     [this](const FinishedJob &job) { reports.push_back(job); });
  }

  QList<LogEntry> entries() const;
  // The status a finished batch shows for the jobs reported: "完成" when
  // every one was done, else "完成：成功 a 个，失败 b 个，跳过 c 个".
  QString end_status() const;
};

// Makes `path` readable by everyone along with the folders above it up to
// `root`, so that a child process under another user can read it.
void open_for_all(const QString &root);

} // namespace avbatch::test
