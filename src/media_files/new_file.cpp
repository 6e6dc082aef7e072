/*
 * Creates a file exclusively and, when that fails, looks at the path to tell an occupied name from
 * another failure.
 */
#include "media_files/new_file.h"

#include <QFile>
#include <QFileInfo>

namespace avbatch {

NewFileOutcome create_new_file(const QString &path) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return NewFileOutcome::Created;
  const QFileInfo info(path);
  return info.exists() || info.isSymLink() ? NewFileOutcome::Taken : NewFileOutcome::Failed;
}

} // namespace avbatch
