#pragma once

// What the search for the ffmpeg program does differently on each platform:
// how the located tool is handed to FFMPEG_EXE and where a packaged build
// unpacks what it carries. Each platform's part is in ffmpeg_tool_posix.cpp
// or ffmpeg_tool_win.cpp; the executable's own name (ffmpeg_file_name) is
// there too.

#include <QString>

#include <optional>

namespace avbatch {

// Sets the environment variable `name` to `path` so that child processes
// and the libraries read it as it is, whatever characters it holds.
void set_path_variable(const char *name, const QString &path);

// The folder a packaged build unpacks what it carries, for a program whose
// folder is `app_dir`: the app bundle's Contents/Resources on macOS, the
// AppImage's mount folder on Linux; nothing outside a package and on
// Windows (the installer puts ffmpeg beside the program).
std::optional<QString> bundle_resource_dir_of(const QString &app_dir);

} // namespace avbatch
