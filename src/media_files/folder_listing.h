#pragma once

// A folder's entries as the file system lists them, for the folder walks.
// Each platform's part is in folder_listing_posix.cpp or
// folder_listing_win.cpp.

#include "media_files/media_path.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace avbatch {

// One entry of a folder.
struct FolderEntry {
  QString name;     // as text
  bool readable;    // the text names the entry again: the file system takes it back
  QByteArray bytes; // the name's own bytes (POSIX), for what cannot be read
};

// The entries of `folder` but "." and "..", in the order the file system
// lists them; nothing when it cannot be read.
QList<FolderEntry> list_folder(const MediaPath &folder);

enum class EntryKind { Folder, File, Other };

// What the entry of `folder` is, looked at from the folder by the entry's
// own bytes with links followed, so that neither a name that cannot be read
// as text nor a path longer than the system takes stands in the way: a
// folder, a regular file, or anything else (also when it cannot be looked
// at).
EntryKind entry_kind(const MediaPath &folder, const FolderEntry &entry);

} // namespace avbatch
