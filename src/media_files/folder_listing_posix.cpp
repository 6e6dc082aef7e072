/*
 * Reads a folder directly through POSIX calls and classifies its entries. list_folder keeps each
 * name both as text and as raw bytes, and entry_kind uses the bytes, so an undecodable name can
 * still be looked at.
 */
#include "media_files/folder_listing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace avbatch {

QList<FolderEntry> list_folder(const MediaPath &folder) {
  QList<FolderEntry> entries;
  // Qt leaves out the names it cannot decode; the folder is read directly
  // so that they can at least be named.
  DIR *dir = ::opendir(QFile::encodeName(folder.qt_text()).constData());
  if (!dir)
    return entries;
  while (const dirent *entry = ::readdir(dir)) {
    const QByteArray bytes(entry->d_name);
    if (bytes == "." || bytes == "..")
      continue;
    const QString name = QFile::decodeName(bytes);
    // Readable means that decoding and encoding again gives the same bytes; a lossy decoding fails
    // this.
    entries.append({name, QFile::encodeName(name) == bytes, bytes});
  }
  ::closedir(dir);
  return entries;
}

EntryKind entry_kind(const MediaPath &folder, const FolderEntry &entry) {
  const int dir =
      ::open(QFile::encodeName(folder.qt_text()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return EntryKind::Other;
  struct stat info {};
  // Flag 0 follows links: one to a folder counts as Folder, a dangling one fails and becomes
  // Other.
  const bool found = ::fstatat(dir, entry.bytes.constData(), &info, 0) == 0;
  ::close(dir);
  if (!found)
    return EntryKind::Other;
  if (S_ISDIR(info.st_mode))
    return EntryKind::Folder;
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

} // namespace avbatch
