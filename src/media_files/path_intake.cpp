#include "media_files/path_intake.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cctype>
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

// Percent-decoding of a URL's path: each "%" followed by two hex digits is
// one byte, the bytes read as UTF-8. Unlike QUrl::fromPercentEncoding, a "%"
// without two hex digits stays as it is instead of eating what follows.
QString percent_decoded(QStringView text) {
  const QByteArray in = text.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
        isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out.append(static_cast<char>(QByteArray::fromHex(in.mid(i + 1, 2)).at(0)));
      i += 2;
    } else {
      out.append(in[i]);
    }
  }
  return QString::fromUtf8(out);
}

// The path of a file URL ("file://host/path?query#fragment"), or an empty
// text when it has none. The host is ignored.
QString file_url_path(QStringView url, PathFlavour flavour) {
  QStringView rest = url.mid(7); // after "file://"
  qsizetype authority_end = 0;
  while (authority_end < rest.size() && rest[authority_end] != u'/' &&
         rest[authority_end] != u'?' && rest[authority_end] != u'#')
    ++authority_end;
  rest = rest.mid(authority_end);
  qsizetype path_end = 0;
  while (path_end < rest.size() && rest[path_end] != u'?' && rest[path_end] != u'#')
    ++path_end;
  QStringView path = rest.left(path_end);
  if (path.isEmpty())
    return QString();
  while (path.startsWith(u'/'))
    path = path.mid(1);
  const QString decoded = percent_decoded(path);
  // Windows URLs carry a drive letter after the slash; elsewhere the slash is
  // the root and must stay.
  return flavour == PathFlavour::Windows ? decoded : QStringLiteral("/") + decoded;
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
