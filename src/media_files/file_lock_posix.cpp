#include "media_files/file_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace avbatch {

// flock() locks belong to the open file: a second open of the same file in
// this program does not share them, so its own jobs exclude each other too.
struct FileLock::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0)
      ::close(fd);
  }
};

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock &&) noexcept = default;
FileLock &FileLock::operator=(FileLock &&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::take(const QString &path, bool create) {
  const QByteArray name = QFile::encodeName(path);
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (create)
    flags |= O_CREAT;
  auto handle = std::make_unique<Handle>();
  handle->fd = ::open(name.constData(), flags, 0600);
  if (handle->fd < 0)
    return std::nullopt;
  struct stat st {};
  if (::fstat(handle->fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::flock(handle->fd, LOCK_EX | LOCK_NB) != 0)
    return std::nullopt;
  FileLock lock(std::move(handle));
  if (!lock.still_at(path))
    return std::nullopt;
  return lock;
}

bool FileLock::still_at(const QString &path) const {
  struct stat held {};
  struct stat there {};
  return handle_ && ::fstat(handle_->fd, &held) == 0 &&
         ::lstat(QFile::encodeName(path).constData(), &there) == 0 && held.st_dev == there.st_dev &&
         held.st_ino == there.st_ino;
}

} // namespace avbatch
