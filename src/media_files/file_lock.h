#pragma once

// An exclusive lock on one file, held while the object lives. The system
// lets it go when the program ends, however it ends (a crash or a kill
// too), so a lock that can be taken tells that whoever held it is gone.
// Every temporary file a job makes is held so (NewTempFile), and so is a
// job's claim on its output when reruns may run side by side.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace avbatch {

class FileLock {
public:
  // Opens the regular file at `path` (creating it when `create` and nothing
  // stands there; never through a link) and takes its lock without waiting.
  // Nothing when the file cannot be opened, when another holder has the
  // lock (in this program or another), or when the file it locked no longer
  // stands at `path` once locked (removed or replaced meanwhile).
  static std::optional<FileLock> take(const QString &path, bool create);

  FileLock(FileLock &&) noexcept;
  FileLock &operator=(FileLock &&) noexcept;
  ~FileLock();

  // Whether the file the lock is on still stands at `path`.
  bool still_at(const QString &path) const;

  struct Handle;

private:
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// Keeps `lock` until the program ends: a temporary file that a job leaves
// behind on purpose stays its run's while the run goes on.
void keep_until_exit(FileLock lock);

} // namespace avbatch

namespace avbatch {

// A claim on a name, held while the object lives: a lock file beside it,
// removed with the object. Another run that finds the lock file held knows
// that the name's file is being made.
class HeldClaim {
public:
  // Takes the claim file at `path`; nothing when another holder has it.
  static std::unique_ptr<HeldClaim> take(const QString &path);
  ~HeldClaim();
  HeldClaim(const HeldClaim &) = delete;
  HeldClaim &operator=(const HeldClaim &) = delete;

private:
  HeldClaim(FileLock lock, QString path) : lock_(std::move(lock)), path_(std::move(path)) {}
  FileLock lock_;
  QString path_;
};

// Removes the files in `folder` whose names is_temp_name (temp_names.h) accepts and whose
// lock can be taken: the run that made them has ended without removing them
// (a crash, a kill, a power cut). A file whose owner still runs is left.
// Each folder is swept once in the life of the program. Returns the names
// removed.
QStringList sweep_stale_temporaries(const QString &folder);

} // namespace avbatch
