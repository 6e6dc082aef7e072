#pragma once

// A file-system path held as text in its platform's normal form. Unlike
// QDir::cleanPath it keeps ".." components (folding them would change what a
// path names when a link stands before them), and it keeps both the POSIX and
// the Windows rules available on every platform so either can be exercised.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace avbatch {

enum class PathFlavour { Posix, Windows };

// The flavour of the platform the program runs on (media_path_posix.cpp,
// media_path_win.cpp).
PathFlavour native_flavour();

class MediaPath {
public:
  // The empty relative path, ".".
  MediaPath() = default;
  // Implicit on purpose, like std::filesystem::path: a text names a path.
  // Both "/" and "\" separate components on the Windows flavour.
  MediaPath(const QString &text, PathFlavour flavour = native_flavour());

  PathFlavour flavour() const { return flavour_; }
  // The normal form: repeated separators, "." components and a trailing
  // separator gone; the backslash on the Windows flavour; "." when empty.
  const QString &text() const { return text_; }
  // The text with "/" separators, as Qt's file classes take it on every
  // platform.
  QString qt_text() const;

  // "C:", "\\server\share" or empty; always empty on the POSIX flavour.
  const QString &drive() const { return drive_; }
  bool has_root() const { return root_; }
  bool is_absolute() const;
  // Components after the drive and root.
  const QStringList &parts() const { return parts_; }

  // The last component ("" for a bare root or drive, or for ".").
  QString name() const;
  // From the last dot of the name, when that dot is neither its first nor
  // its last character; otherwise "". Keeps its letter case.
  QString extension() const;
  // The name without its extension.
  QString stem() const;

  // The path without its last component (the path itself when it has none).
  MediaPath parent() const;
  // This path followed by `other`; an absolute `other` (or, on the Windows
  // flavour, one with another drive) replaces it.
  MediaPath joined(const QString &other) const;
  // The parent joined with `name`.
  MediaPath with_name(const QString &name) const;
  // Joined to the current folder when relative; ".." is kept.
  MediaPath absolute() const;
  // ".." folded by text alone (a "..", at the root, is dropped; leading ones
  // of a relative path stay).
  MediaPath lexically_folded() const;

  // The text two paths are compared by: lower-cased on the Windows flavour.
  QString compare_key() const;

  friend bool operator==(const MediaPath &a, const MediaPath &b) {
    return a.flavour_ == b.flavour_ && a.compare_key() == b.compare_key();
  }
  friend bool operator!=(const MediaPath &a, const MediaPath &b) { return !(a == b); }
  // An order consistent with ==, for sets and maps (not a display order).
  friend bool operator<(const MediaPath &a, const MediaPath &b);

private:
  void rebuild_text();

  PathFlavour flavour_ = native_flavour();
  QString drive_;
  bool root_ = false;
  QStringList parts_;
  QString text_ = QStringLiteral(".");
};

size_t qHash(const MediaPath &p, size_t seed = 0) noexcept;

} // namespace avbatch

template <> struct std::hash<avbatch::MediaPath> {
  size_t operator()(const avbatch::MediaPath &p) const noexcept { return avbatch::qHash(p); }
};
