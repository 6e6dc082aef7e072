#pragma once

// The output folder offered for newly added videos, shared by the window's
// lists and avbatch-cli (whose -o defaults to it).

#include "media_files/media_path.h"

#include <QString>

namespace avbatch {

// The path itself when it is a folder, else the folder that holds it (also
// when nothing exists there).
MediaPath folder_of(const MediaPath &p);

// The path as an absolute path with links resolved, or its own text when
// that cannot be done; never fails.
QString resolved_text(const MediaPath &p);

// The folder "output" in the folder of `first` (the first added file, or the
// added folder itself), absolute with links resolved. Nothing is created.
QString suggested_out_dir(const MediaPath &first);

} // namespace avbatch
