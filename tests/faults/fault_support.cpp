/*
 * Looks at a batch from outside: at the files on disk, the processes in /proc and the text of the
 * log. Tests take a snapshot before a batch and compare it with one taken after. Processes are
 * found in two ways, by parent and by command line, because a tool started by a child process, or
 * one whose parent has ended, is no direct child of this process. The log is cut into entries by
 * the phrases its lines begin with.
 */
#include "fault_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace avbatch::test {

namespace {

struct ProcInfo {
  qint64 pid = 0;
  qint64 ppid = 0;
  QChar state;
  QString name;
};

// Every process in /proc, read from its stat line: "pid (name) S ppid ...".
QList<ProcInfo> all_processes() {
  QList<ProcInfo> found;
  const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &entry : pids) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric)
      continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
      continue; // it ended meanwhile
    const QString line = QString::fromUtf8(stat.readAll());
    // The name may itself hold spaces and brackets, so it ends at the last bracket: "12 (a) b) S
    // 1" gives the name "a) b", the state S and the parent 1.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open)
      continue;
    const QStringList rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2)
      continue;
    found << ProcInfo{pid, rest[1].toLongLong(), rest[0].at(0),
                      line.mid(open + 1, close - open - 1)};
  }
  return found;
}

QString command_line(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = f.readAll();
  // The kernel separates the arguments with zero bytes.
  bytes.replace('\0', ' ');
  return QString::fromUtf8(bytes);
}

// An outcome whose phrase is missing here would be joined to the entry before it.
const QStringList OUTCOME_PHRASES = {
    QStringLiteral("提取完成："), QStringLiteral("跳过（"),         QStringLiteral("出错："),
    QStringLiteral("静音完成（"), QStringLiteral("静音失败（"),     QStringLiteral("替换完成（"),
    QStringLiteral("替换失败（"), QStringLiteral("用户触发停止："),
};

bool begins_entry(const QString &line) {
  for (const QString &p : OUTCOME_PHRASES)
    if (line.startsWith(p))
      return true;
  return false;
}

} // namespace

QMap<QString, QString> snapshot(const QString &root) {
  QMap<QString, QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QFile f(path);
    // Stays empty for a file that cannot be opened; its size and time are still compared.
    QByteArray hash;
    if (f.open(QIODevice::ReadOnly))
      hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
    files.insert(QDir(root).relativeFilePath(path),
                 QStringLiteral("%1 bytes, modified %2, sha1 %3")
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(hash)));
  }
  return files;
}

QStringList live_children() {
  QStringList found;
  const qint64 self = ::getpid();
  for (const ProcInfo &p : all_processes())
    if (p.ppid == self && p.state != 'Z')
      found << QStringLiteral("%1 %2").arg(p.pid).arg(p.name);
  return found;
}

QStringList processes_mentioning(const QString &text) {
  QStringList found;
  const qint64 self = ::getpid();
  for (const ProcInfo &p : all_processes()) {
    if (p.pid == self || p.state == 'Z')
      continue;
    const QString cmd = command_line(p.pid);
    if (cmd.contains(text))
      found << QStringLiteral("%1 %2").arg(p.pid).arg(cmd);
  }
  return found;
}

// Looks once before any sleep, so an `ms` of 0 means a single look. Only the sleeps are counted,
// not the time the looks take.
QStringList lingering_processes(const QString &text, int ms) {
  QStringList left = processes_mentioning(text);
  for (int waited = 0; !left.isEmpty() && waited < ms; waited += 20) {
    QThread::msleep(20);
    left = processes_mentioning(text);
  }
  return left;
}

QStringList temporary_files(const QString &root) {
  // Anchored at the end only, since any stem may come before it: clip_tmp_audio_0a1b2c3d.m4a
  // matches.
  static const QRegularExpression temp_audio(QStringLiteral("_tmp_audio_[0-9a-f]{8}\\.m4a$"));
  QStringList found;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QStringLiteral(".avbatch-")) || temp_audio.match(name).hasMatch())
      found << QDir(root).relativeFilePath(path);
  }
  found.sort();
  return found;
}

QList<LogEntry> log_entries(const QString &log) {
  QList<LogEntry> entries;
  for (const QString &line : log.split('\n')) {
    // The batch's summary closes the log; it is no job's.
    if (TestWindow::is_summary(line))
      continue;
    // The first line that isn't empty opens an entry even without a phrase, so last() below never
    // meets an empty list. The lines "", "出错：a", "detail", "" become one entry with the text
    // "出错：a\ndetail".
    if (begins_entry(line) || entries.isEmpty()) {
      if (!line.isEmpty() || !entries.isEmpty())
        entries << LogEntry{line, line};
      continue;
    }
    entries.last().text += '\n' + line;
  }
  for (LogEntry &e : entries)
    while (e.text.endsWith('\n'))
      e.text.chop(1);
  return entries;
}

QList<LogEntry> Window::entries() const {
  return log_entries(child<QPlainTextEdit>(app, "logView")->toPlainText());
}

// Counted from the reported jobs and not read from the window, so that a test can compare the two.
QString Window::end_status() const {
  BatchCounts counts;
  for (const FinishedJob &job : reports)
    counts.add(job.result);
  if (counts.failed == 0 && counts.skipped == 0)
    return QStringLiteral("完成");
  return QStringLiteral("完成：成功 %1 个，失败 %2 个，跳过 %3 个")
      .arg(counts.done)
      .arg(counts.failed)
      .arg(counts.skipped);
}

// Folders get the execute bit as well, without which nobody else could enter them. The walk
// doesn't visit `root` itself, hence the separate call. A folder meant to be locked must be locked
// after this, since its mode is set here too.
void open_for_all(const QString &root) {
  ::chmod(QFile::encodeName(root).constData(), 0755);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
  }
}

} // namespace avbatch::test
