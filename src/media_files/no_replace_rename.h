#pragma once

// Moving a finished file to its final name without ever writing over what
// stands there. A check for the name followed by a rename leaves a gap in
// which another program can create the file; the platform's own refusing
// rename closes it. Each platform's part is in no_replace_rename_posix.cpp
// or no_replace_rename_win.cpp.

#include <QString>

namespace avbatch {

enum class RenameOutcome {
  Done,   // `from` now has the name `to`
  Taken,  // something stands at `to` (a dangling link too); nothing moved
  Failed, // another failure (no permission, `from` missing, other device)
};

// Renames `from` to `to` in one step that refuses an existing `to`: Linux
// renameat2(RENAME_NOREPLACE), else a hard link then removal of `from`;
// macOS renamex_np(RENAME_EXCL); Windows MoveFileExW without
// MOVEFILE_REPLACE_EXISTING. On Failed, `error` (if given) gets the system's
// reason.
RenameOutcome rename_no_replace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace avbatch
