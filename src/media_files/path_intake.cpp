#include "media_files/path_intake.h"

#include "media_files/folder_listing.h"
#include "media_files/output_paths.h"
#include "media_files/path_limit.h"
#include "media_files/temp_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <stdexcept>
#include <utility>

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

// A name as a person can read it: its UTF-8 text, with each byte that is
// not part of a valid UTF-8 sequence written as \xHH.
QString readable_name(const QByteArray &raw) {
  QString out;
  const auto byte = [&raw](qsizetype i) { return i < raw.size() ? uchar(raw[i]) : 0u; };
  const auto continuation = [](uint b) { return b >= 0x80 && b <= 0xBF; };
  for (qsizetype i = 0; i < raw.size();) {
    const uint lead = byte(i);
    qsizetype length = 0;
    uint low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead < 0x80)
      length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    bool valid = length > 0 && i + length <= raw.size();
    for (qsizetype k = 1; valid && k < length; ++k)
      valid = k == 1 ? byte(i + 1) >= low && byte(i + 1) <= high : continuation(byte(i + k));
    if (valid) {
      out += QString::fromUtf8(raw.mid(i, length));
      i += length;
    } else {
      out += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
      ++i;
    }
  }
  return out;
}

// How an entry that cannot be taken (its name cannot be read, or its path
// is too long for the system) is named, as `shown`, when it is a file `filt`
// would take (by its extension, which reads fine) or a folder that might hold
// some; nothing for anything else.
std::optional<QString> unusable_note(const MediaPath &folder, const FolderEntry &entry,
                                     const PathFilter &filt, const QString &shown) {
  const EntryKind kind = entry_kind(folder, entry);
  if (kind == EntryKind::Folder)
    return shown + QDir::separator();
  if (kind == EntryKind::File && !is_temp_name(entry.name) &&
      (!filt || filt(folder.joined(entry.name))))
    return shown;
  return std::nullopt;
}

// `resolved` is `folder` with its links followed, when the scope needs it
// (it skips a folder) and that worked.
void walk_into(const MediaPath &folder, const std::optional<MediaPath> &resolved,
               const PathFilter &filt, WalkScope *scope, QList<MediaPath> &out) {
  QList<std::pair<MediaPath, std::optional<MediaPath>>> subfolders;
  for (const FolderEntry &entry : list_folder(folder)) {
    // Hidden entries are no one's media: the "._clip.mp4" a Mac writes
    // beside every file it copies is not a video, and a ".cache" folder holds
    // nothing the user chose.
    if (entry.name.startsWith(u'.'))
      continue;
    if (!entry.readable) {
      const QString shown = folder.joined(readable_name(entry.bytes)).text();
      if (const std::optional<QString> note =
              scope ? unusable_note(folder, entry, filt, shown) : std::nullopt)
        scope->add_unreadable(*note);
      continue;
    }
    const MediaPath p = folder.joined(entry.name);
    const QFileInfo info(p.qt_text());
    const bool link = info.isSymbolicLink() || info.isJunction();
    if (info.isDir() && !link) {
      if (!scope || !scope->skips(resolved, folder, entry.name))
        subfolders.append(
            {p, resolved ? std::optional(resolved->joined(entry.name)) : std::nullopt});
    } else if (info.isFile()) {
      if (!is_temp_name(entry.name) && (!filt || filt(p)))
        out.append(p);
    } else if (scope && !info.exists() && !info.isSymLink() && exceeds_path_limit(p)) {
      if (const std::optional<QString> note = unusable_note(folder, entry, filt, p.text()))
        scope->add_too_long(*note);
    }
  }
  for (const auto &[sub, resolved_sub] : subfolders)
    walk_into(sub, resolved_sub, filt, scope, out);
}

} // namespace

std::optional<MediaPath> path_from_input(const QString &s, PathFlavour flavour) {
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
    const std::optional<MediaPath> p = path_from_input(item, flavour);
    if (!p || !QFileInfo::exists(p->qt_text()) || seen.contains(*p))
      continue;
    seen.insert(*p);
    out.append(*p);
  }
  return out;
}

WalkScope::WalkScope(const std::optional<MediaPath> &skipped) {
  if (!skipped)
    return;
  skipped_ = resolve_path(*skipped);
  if (!skipped_)
    skipped_fallback_ = skipped->absolute().lexically_folded().text();
}

bool WalkScope::skips(const std::optional<MediaPath> &resolved_parent, const MediaPath &folder,
                      const QString &name) const {
  if (skipped_ && resolved_parent)
    return resolved_parent->joined(name) == *skipped_;
  const QString child = folder.joined(name).absolute().lexically_folded().text();
  if (skipped_fallback_)
    return child == *skipped_fallback_;
  return skipped_ && child == skipped_->text();
}

QList<MediaPath> walk_files(const MediaPath &folder, const PathFilter &filt, WalkScope *scope) {
  QList<MediaPath> out;
  const std::optional<MediaPath> resolved =
      scope && scope->skips_any() ? resolve_path(folder) : std::nullopt;
  walk_into(folder, resolved, filt, scope, out);
  return out;
}

namespace {

// The files `paths` name or hold, each once (the first stays), with their
// subfolders (`given`, when not empty, one per text, before them).
QList<TakenFile> collect(const QStringList &paths, const PathFilter &filt, PathFlavour flavour,
                         WalkScope *scope, const QList<QStringList> &given = {}) {
  QList<TakenFile> out;
  QSet<MediaPath> seen;
  auto add = [&](const MediaPath &p, const QStringList &subfolder) {
    if (!seen.contains(p)) {
      seen.insert(p);
      out.append({p, subfolder});
    }
  };
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const std::optional<MediaPath> p = path_from_input(paths[i], flavour);
    if (!p)
      continue;
    const QStringList above = i < given.size() ? given[i] : QStringList();
    const QFileInfo info(p->qt_text());
    if (info.isFile()) {
      if (!filt || filt(*p))
        add(*p, above);
    } else if (info.isDir()) {
      for (const MediaPath &file : walk_files(*p, filt, scope))
        add(file, above + subfolder_below(*p, file));
    } else if (scope && unreadable_name(p->text())) {
      scope->add_unreadable(p->text());
    }
  }
  return out;
}

QList<MediaPath> paths_of(const QList<TakenFile> &files) {
  QList<MediaPath> out;
  out.reserve(files.size());
  for (const TakenFile &f : files)
    out.append(f.path);
  return out;
}

} // namespace

QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt, PathFlavour flavour) {
  return paths_of(collect(paths, filt, flavour, nullptr));
}

QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt, WalkScope &scope) {
  return paths_of(collect(paths, filt, native_flavour(), &scope));
}

QStringList subfolder_below(const MediaPath &folder, const MediaPath &file) {
  const MediaPath holder = file.parent();
  const QStringList &outer = folder.parts();
  const QStringList &inner = holder.parts();
  if (holder.drive() != folder.drive() || holder.has_root() != folder.has_root() ||
      inner.size() <= outer.size() || inner.mid(0, outer.size()) != outer)
    return {};
  return inner.mid(outer.size());
}

QList<TakenFile> norm_list_in_tree(const QStringList &paths, const PathFilter &filt,
                                   WalkScope &scope, const QList<QStringList> &given) {
  return collect(paths, filt, native_flavour(), &scope, given);
}

bool unreadable_name(const QString &text) {
  const QFileInfo info(text);
  return text.contains(QChar::ReplacementCharacter) && !info.exists() && !info.isSymLink();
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
