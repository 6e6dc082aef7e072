#pragma once

// Temporary files that are the program's own: created under a fresh name
// with exclusive creation, so that a file or link someone else put under
// that name is never written to, however the name was guessed.

#include <QString>

namespace avbatch {

enum class NewFileOutcome {
  Created, // an empty file now stands at the path, made by this call
  Taken,   // something (a file, folder or link) already stood there
  Failed,  // nothing stood there and none could be made (permission, space)
};

// Creates an empty file at `path` only when nothing stands there (O_EXCL,
// QFile::NewOnly: a link there is not followed, it counts as taken).
NewFileOutcome create_new_file(const QString &path);

} // namespace avbatch
