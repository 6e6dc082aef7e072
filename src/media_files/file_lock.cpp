/*
 * Builds claims and the clearing of leftover temporaries on FileLock: a lock that can be taken
 * means the file's owner is gone. Both process-wide stores, the kept locks and the swept folders,
 * are guarded by their own mutex.
 */
#include "media_files/file_lock.h"

#include "media_files/temp_names.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <mutex>
#include <vector>

namespace avbatch {

std::unique_ptr<HeldClaim> HeldClaim::take(const QString &path) {
  std::optional<FileLock> lock = FileLock::take(path, true);
  if (!lock)
    return nullptr;
  return std::unique_ptr<HeldClaim>(new HeldClaim(std::move(*lock), path));
}

HeldClaim::~HeldClaim() {
  // Removed while still locked: whoever opens the name next makes a new file.
  if (lock_.still_at(path_))
    QFile::remove(path_);
}

void keep_until_exit(FileLock lock) {
  static std::mutex mutex;
  static auto *kept = new std::vector<FileLock>; // never freed: held to the end
  const std::lock_guard<std::mutex> guard(mutex);
  kept->push_back(std::move(lock));
}

QStringList sweep_stale_temporaries(const QString &folder) {
  static std::mutex mutex;
  static QSet<QString> swept;
  {
    const std::lock_guard<std::mutex> guard(mutex);
    const QString key = QDir(folder).absolutePath();
    if (swept.contains(key))
      return {};
    // Marked before the sweep starts, so a second caller returns at once with an empty list, even
    // while the first still works.
    swept.insert(key);
  }
  QStringList removed;
  const QStringList names =
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString &name : names) {
    if (!is_temp_name(name))
      continue;
    const QString path = QDir(folder).filePath(name);
    // Not created: a file that vanished since the listing must not come back. The lock is held
    // until after the removal.
    const std::optional<FileLock> lock = FileLock::take(path, false);
    if (lock && lock->still_at(path) && QFile::remove(path))
      removed << name;
  }
  return removed;
}

} // namespace avbatch
