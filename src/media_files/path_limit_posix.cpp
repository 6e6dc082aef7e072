#include "media_files/path_limit.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace avbatch {

bool exceeds_path_limit(const MediaPath &p) {
  // The system's own answer: the limits differ between systems and file
  // systems.
  struct stat info {};
  return ::lstat(QFile::encodeName(p.qt_text()).constData(), &info) != 0 && errno == ENAMETOOLONG;
}

} // namespace avbatch
