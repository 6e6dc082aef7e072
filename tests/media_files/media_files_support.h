#pragma once

// Small helpers for the media file tests: readable failure output for paths,
// and files, links and working folders made on the spot.

#include "media_files/media_path.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace avbatch {

inline void PrintTo(const MediaPath &p, std::ostream *os) {
  *os << (p.flavour() == PathFlavour::Windows ? "Windows:" : "Posix:") << p.text().toStdString();
}

inline QStringList texts(const QList<MediaPath> &paths) {
  QStringList out;
  for (const MediaPath &p : paths)
    out.append(p.text());
  return out;
}

namespace test {

// Creates an empty file (and its folders).
inline QString touch(const QString &path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw std::runtime_error("cannot create " + path.toStdString());
  return path;
}

inline QString mkdirs(const QString &path) {
  if (!QDir().mkpath(path))
    throw std::runtime_error("cannot create folder " + path.toStdString());
  return path;
}

// A symbolic link at `link` that points to `target`.
inline QString symlink(const QString &target, const QString &link) {
  if (!QFile::link(target, link))
    throw std::runtime_error("cannot link " + link.toStdString());
  return link;
}

// Makes `dir` the working folder for the life of the object.
class CwdGuard {
public:
  explicit CwdGuard(const QString &dir) : old_(QDir::currentPath()) {
    if (!QDir::setCurrent(dir))
      throw std::runtime_error("cannot enter " + dir.toStdString());
  }
  ~CwdGuard() { QDir::setCurrent(old_); }
  CwdGuard(const CwdGuard &) = delete;
  CwdGuard &operator=(const CwdGuard &) = delete;

private:
  QString old_;
};

} // namespace test
} // namespace avbatch
