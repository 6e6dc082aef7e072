#pragma once

// How long a file name is, as the file systems of this platform count it
// against their limit. Each platform's part is in name_length_posix.cpp or
// name_length_win.cpp.

#include <QString>

namespace avbatch {

enum class NameUnit {
  Bytes,     // bytes of UTF-8 (POSIX systems)
  Characters // UTF-16 code units (Windows)
};

struct NameLength {
  int count = 0;
  NameUnit unit = NameUnit::Bytes;
};

// The length of the file name `name` (one path component).
NameLength name_length(const QString &name);

} // namespace avbatch
