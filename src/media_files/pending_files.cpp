#include "media_files/pending_files.h"

#include <QFile>

#include <mutex>
#include <set>

namespace avbatch {

namespace {

std::mutex &registry_mutex() {
  static std::mutex m;
  return m;
}

std::multiset<QString> &registry() {
  static std::multiset<QString> files;
  return files;
}

} // namespace

PendingFile::PendingFile(QString path) : path_(std::move(path)) {
  std::lock_guard lock(registry_mutex());
  registry().insert(path_);
}

PendingFile::~PendingFile() {
  std::lock_guard lock(registry_mutex());
  auto it = registry().find(path_);
  if (it != registry().end())
    registry().erase(it);
}

void remove_pending_files() {
  std::lock_guard lock(registry_mutex());
  for (const QString &path : registry())
    QFile::remove(path);
}

} // namespace avbatch
