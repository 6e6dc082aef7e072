/*
 * Makes Windows the native flavour and passes paths to and from std::filesystem as wide strings.
 */
#include "media_files/fs_path.h"
#include "media_files/media_path.h"

namespace avbatch {

PathFlavour native_flavour() {
  return PathFlavour::Windows;
}

std::filesystem::path fs_path(const MediaPath &p) {
  return std::filesystem::path(p.qt_text().toStdWString());
}

QString from_fs_path(const std::filesystem::path &p) {
  return QString::fromStdWString(p.native());
}

} // namespace avbatch
