#include "media_ops/ffmpeg_tool.h"
#include "media_ops/tool_search_platform.h"

#include <cstdlib>

namespace avbatch {

QString ffmpeg_file_name() {
  return QStringLiteral("ffmpeg.exe");
}

void set_path_variable(const char *name, const QString &path) {
  // qputenv goes through the ANSI code page; a path may hold any character.
  _wputenv_s(reinterpret_cast<const wchar_t *>(QString::fromLatin1(name).utf16()),
             reinterpret_cast<const wchar_t *>(path.utf16()));
}

std::optional<QString> bundle_resource_dir_of(const QString &) {
  return std::nullopt;
}

} // namespace avbatch
