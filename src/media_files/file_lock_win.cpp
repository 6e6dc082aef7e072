#include "media_files/file_lock.h"

#include <windows.h>

namespace avbatch {

// LockFileEx locks belong to the handle: a second handle on the same file,
// in this program or another, does not share them.
struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE)
      CloseHandle(file);
  }
};

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock &&) noexcept = default;
FileLock &FileLock::operator=(FileLock &&) noexcept = default;
FileLock::~FileLock() = default;

namespace {

bool file_id(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
  return GetFileInformationByHandle(file, &info) != 0;
}

} // namespace

std::optional<FileLock> FileLock::take(const QString &path, bool create) {
  const std::wstring name = path.toStdWString();
  auto handle = std::make_unique<Handle>();
  handle->file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             create ? OPEN_ALWAYS : OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  // Windows locks keep everyone else from the bytes they cover: one byte
  // far past any end a file reaches is locked, so the tool still writes.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  if (!LockFileEx(handle->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return std::nullopt;
  FileLock lock(std::move(handle));
  if (!lock.still_at(path))
    return std::nullopt;
  return lock;
}

bool FileLock::still_at(const QString &path) const {
  if (!handle_)
    return false;
  const std::wstring name = path.toStdWString();
  HANDLE there =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (there == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = file_id(handle_->file, a) && file_id(there, b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(there);
  return same;
}

} // namespace avbatch
