#pragma once

// The longest path the system looks at. Each platform's part is in
// path_limit_posix.cpp or path_limit_win.cpp.

#include "media_files/media_path.h"

namespace avbatch {

// Whether the system refuses to look at `p` because the path, or one of its
// names, is longer than it allows (on Linux 4,096 bytes for a path and 255
// for a name; on Windows 32,767 characters and 255). Such a path names
// nothing that can be read, whatever stands there.
bool exceeds_path_limit(const MediaPath &p);

} // namespace avbatch
