#include "media_files/pending_files.h"

#include <QFile>

#include <condition_variable>
#include <mutex>
#include <set>

namespace avbatch {

namespace {

std::mutex &registry_mutex() {
  static std::mutex m;
  return m;
}

// Set once the program is ending; guarded by registry_mutex().
bool closed = false;

std::multiset<QString> &registry() {
  static std::multiset<QString> files;
  return files;
}

} // namespace

PendingFile::PendingFile(QString path) : path_(std::move(path)) {
  std::unique_lock lock(registry_mutex());
  if (closed) {
    // Never woken: the process ends while this job waits here.
    static std::condition_variable never;
    never.wait(lock, [] { return false; });
  }
  registry().insert(path_);
}

PendingFile::~PendingFile() {
  std::lock_guard lock(registry_mutex());
  if (closed)
    return;
  auto it = registry().find(path_);
  if (it != registry().end())
    registry().erase(it);
}

void close_pending_files() {
  std::lock_guard lock(registry_mutex());
  closed = true;
}

void remove_pending_files() {
  std::lock_guard lock(registry_mutex());
  for (const QString &path : registry())
    QFile::remove(path);
}

} // namespace avbatch
