#include "media_files/path_intake.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <stdexcept>

namespace avbatch {

namespace {

// What the drag-and-drop and list texts may carry around a path.
bool in_strip_set(QChar c) {
  return c == u'{' || c == u'\\' || c == u'"' || c == u' ';
}

bool is_ascii_letter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "\\server...": a network path, whose two leading backslashes are its root.
bool starts_network_path(QStringView t) {
  return t.size() >= 3 && t[0] == u'\\' && t[1] == u'\\' && !in_strip_set(t[2]);
}

// "C:\": a drive root, whose backslash makes it the drive's top folder
// rather than the drive's current folder.
bool is_drive_root(QStringView t) {
  return t.size() == 3 && is_ascii_letter(t[0]) && t[1] == u':' && t[2] == u'\\';
}

QStringView strip(QStringView t, PathFlavour flavour) {
  const bool win = flavour == PathFlavour::Windows;
  while (!t.isEmpty() && in_strip_set(t.front())) {
    if (win && starts_network_path(t))
      break;
    t = t.mid(1);
  }
  while (!t.isEmpty() && in_strip_set(t.back())) {
    if (win && is_drive_root(t))
      break;
    t.chop(1);
  }
  return t;
}

bool is_hex_digit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A "%" without two hex digits after it made literal ("%25"). QUrl would
// otherwise, on meeting one such "%", leave every escape of the URL undecoded.
QString with_stray_percents_escaped(QStringView url) {
  QString out;
  out.reserve(url.size());
  for (qsizetype i = 0; i < url.size(); ++i) {
    out += url[i];
    if (url[i] == u'%' &&
        !(i + 2 < url.size() && is_hex_digit(url[i + 1]) && is_hex_digit(url[i + 2])))
      out += QStringLiteral("25");
  }
  return out;
}

// The percent-decoded path of a file URL ("file://host/path?query#fragment"),
// or an empty text when it has none. The host is ignored.
QString file_url_path(QStringView url, PathFlavour flavour) {
  const QString path = QUrl(with_stray_percents_escaped(url)).path(QUrl::FullyDecoded);
  if (path.isEmpty())
    return QString();
  qsizetype slashes = 0;
  while (slashes < path.size() && path[slashes] == u'/')
    ++slashes;
  // Windows URLs carry a drive letter after the slash; elsewhere the slash is
  // the root and must stay.
  const QString rest = path.mid(slashes);
  return flavour == PathFlavour::Windows ? rest : QStringLiteral("/") + rest;
}

void walk_into(const MediaPath &folder, const PathFilter &filt, QList<MediaPath> &out) {
  const QFileInfoList entries =
      QDir(folder.qt_text())
          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDir::Unsorted);
  QList<MediaPath> subfolders;
  for (const QFileInfo &entry : entries) {
    const MediaPath p = folder.joined(entry.fileName());
    const bool link = entry.isSymbolicLink() || entry.isJunction();
    if (entry.isDir() && !link)
      subfolders.append(p);
    else if (entry.isFile() && (!filt || filt(p)))
      out.append(p);
  }
  for (const MediaPath &sub : subfolders)
    walk_into(sub, filt, out);
}

} // namespace

std::optional<MediaPath> _coerce_path(const QString &s, PathFlavour flavour) {
  const QStringView t = strip(s, flavour);
  QString text = t.startsWith(u"file://") ? file_url_path(t, flavour) : t.toString();
  if (text.isEmpty())
    return std::nullopt;
  return MediaPath(text, flavour);
}

QList<MediaPath> parse_drop_paths(const QStringList &items, PathFlavour flavour) {
  QList<MediaPath> out;
  QSet<MediaPath> seen;
  for (const QString &item : items) {
    const std::optional<MediaPath> p = _coerce_path(item, flavour);
    if (!p || !QFileInfo::exists(p->qt_text()) || seen.contains(*p))
      continue;
    seen.insert(*p);
    out.append(*p);
  }
  return out;
}

QList<MediaPath> walk_files(const MediaPath &folder, const PathFilter &filt) {
  QList<MediaPath> out;
  walk_into(folder, filt, out);
  return out;
}

QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt, PathFlavour flavour) {
  QList<MediaPath> out;
  QSet<MediaPath> seen;
  auto add = [&](const MediaPath &p) {
    if (!seen.contains(p)) {
      seen.insert(p);
      out.append(p);
    }
  };
  for (const QString &text : paths) {
    const std::optional<MediaPath> p = _coerce_path(text, flavour);
    if (!p)
      continue;
    const QFileInfo info(p->qt_text());
    if (info.isFile()) {
      if (!filt || filt(*p))
        add(*p);
    } else if (info.isDir()) {
      for (const MediaPath &file : walk_files(*p, filt))
        add(file);
    }
  }
  return out;
}

void safe_mkdir(const MediaPath &p) {
  if (QFileInfo(p.qt_text()).isDir())
    return;
  // mkpath treats a folder that appears meanwhile (another job making the
  // same one) as success.
  QDir().mkpath(p.qt_text());
  if (QFileInfo(p.qt_text()).isDir())
    return;
  for (MediaPath q = p;; q = q.parent()) {
    const QFileInfo info(q.qt_text());
    if ((info.exists() || info.isSymLink()) && !info.isDir())
      throw std::runtime_error(QStringLiteral("无法创建文件夹：%1（%2 已存在，但不是文件夹）")
                                   .arg(p.text(), q.text())
                                   .toStdString());
    if (q.parts().isEmpty())
      break;
  }
  throw std::runtime_error(
      QStringLiteral("无法创建文件夹：%1（没有权限，或路径无效）").arg(p.text()).toStdString());
}

} // namespace avbatch
