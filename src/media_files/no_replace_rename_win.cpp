/*
 * Renames through MoveFileExW with no flags, so that an existing target makes the call fail, and
 * sorts the error code into taken or failed.
 */
#include "media_files/no_replace_rename.h"

#include <windows.h>

namespace avbatch {

RenameOutcome rename_no_replace(const QString &from, const QString &to, QString *error) {
  const std::wstring f = from.toStdWString(), t = to.toStdWString();
  if (MoveFileExW(f.c_str(), t.c_str(), 0))
    return RenameOutcome::Done;
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
    return RenameOutcome::Taken;
  if (error)
    *error = QStringLiteral("Windows error %1").arg(code);
  return RenameOutcome::Failed;
}

} // namespace avbatch
