/*
 * Makes POSIX the native flavour and converts paths to and from std::filesystem through the bytes
 * Qt encodes file names to.
 */
#include "media_files/fs_path.h"
#include "media_files/media_path.h"

#include <QFile>

namespace avbatch {

PathFlavour native_flavour() {
  return PathFlavour::Posix;
}

std::filesystem::path fs_path(const MediaPath &p) {
  return std::filesystem::path(QFile::encodeName(p.qt_text()).toStdString());
}

QString from_fs_path(const std::filesystem::path &p) {
  return QFile::decodeName(QByteArray::fromStdString(p.native()));
}

} // namespace avbatch
