#include "media_files/folder_listing.h"

#include <QDir>
#include <QFileInfo>

namespace avbatch {

QList<FolderEntry> list_folder(const MediaPath &folder) {
  QList<FolderEntry> entries;
  // Names are UTF-16 there, and Qt takes every one back as it gave it.
  for (const QString &name :
       QDir(folder.qt_text())
           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDir::Unsorted))
    entries.append({name, true, {}});
  return entries;
}

// Every name reads on Windows, and Qt looks at long paths in the form that
// lifts the old limit: the name serves.
EntryKind entry_kind(const MediaPath &folder, const FolderEntry &entry) {
  const QFileInfo info(folder.joined(entry.name).qt_text());
  if (info.isDir())
    return EntryKind::Folder;
  return info.isFile() ? EntryKind::File : EntryKind::Other;
}

} // namespace avbatch
