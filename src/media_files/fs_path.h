#pragma once

// A path handed to std::filesystem and back. The platform's own form of a
// name differs: UTF-16 on Windows, the bytes Qt encodes a name to elsewhere.
// Each platform's part is in media_path_posix.cpp or media_path_win.cpp.

#include "media_files/media_path.h"

#include <QString>

#include <filesystem>

namespace avbatch {

// `p` as std::filesystem names it.
std::filesystem::path fs_path(const MediaPath &p);

// The text of a path std::filesystem gave, as Qt's file classes take it.
QString from_fs_path(const std::filesystem::path &p);

} // namespace avbatch
