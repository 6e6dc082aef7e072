/*
 * Counts a file name in UTF-16 code units, which QString::size gives directly.
 */
#include "media_ops/name_length.h"

namespace avbatch {

NameLength name_length(const QString &name) {
  return {int(name.size()), NameUnit::Characters};
}

} // namespace avbatch
