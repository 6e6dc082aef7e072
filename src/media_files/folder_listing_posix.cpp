#include "media_files/folder_listing.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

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
    entries.append({name, QFile::encodeName(name) == bytes, bytes});
  }
  ::closedir(dir);
  return entries;
}

EntryKind unreadable_entry_kind(const MediaPath &folder, const FolderEntry &entry) {
  const QByteArray path = QFile::encodeName(folder.qt_text()) + '/' + entry.bytes;
  struct stat info {};
  if (::stat(path.constData(), &info) != 0)
    return EntryKind::Other;
  if (S_ISDIR(info.st_mode))
    return EntryKind::Folder;
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

} // namespace avbatch
