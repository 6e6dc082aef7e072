#include "media_files/path_limit.h"

namespace avbatch {

bool exceeds_path_limit(const MediaPath &p) {
  // Qt hands long paths to the system in the form that lifts the old limit
  // of 260 characters; what remains are the limits of that form and of a
  // name.
  constexpr qsizetype longest_path = 32767, longest_name = 255;
  if (p.absolute().text().size() >= longest_path)
    return true;
  for (const QString &name : p.parts())
    if (name.size() > longest_name)
      return true;
  return false;
}

} // namespace avbatch
