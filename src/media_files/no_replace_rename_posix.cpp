#include "media_files/no_replace_rename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#endif

namespace avbatch {

namespace {

RenameOutcome failed(int code, QString *error) {
  if (error)
    *error = QString::fromLocal8Bit(std::strerror(code));
  return RenameOutcome::Failed;
}

// A hard link refuses an existing name just as the refusing rename does;
// the old name is removed once the new one stands.
RenameOutcome link_then_unlink(const QByteArray &f, const QByteArray &t, QString *error) {
  if (::link(f.constData(), t.constData()) != 0)
    return errno == EEXIST ? RenameOutcome::Taken : failed(errno, error);
  ::unlink(f.constData());
  return RenameOutcome::Done;
}

} // namespace

RenameOutcome rename_no_replace(const QString &from, const QString &to, QString *error) {
  const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#if defined(Q_OS_LINUX)
  if (::syscall(SYS_renameat2, AT_FDCWD, f.constData(), AT_FDCWD, t.constData(),
                RENAME_NOREPLACE) == 0)
    return RenameOutcome::Done;
  if (errno == EEXIST)
    return RenameOutcome::Taken;
  // Kernels or file systems without the flag (some network and FUSE ones).
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
    return link_then_unlink(f, t, error);
  return failed(errno, error);
#elif defined(Q_OS_MACOS)
  if (::renamex_np(f.constData(), t.constData(), RENAME_EXCL) == 0)
    return RenameOutcome::Done;
  if (errno == EEXIST)
    return RenameOutcome::Taken;
  if (errno == ENOTSUP)
    return link_then_unlink(f, t, error);
  return failed(errno, error);
#else
  return link_then_unlink(f, t, error);
#endif
}

} // namespace avbatch
