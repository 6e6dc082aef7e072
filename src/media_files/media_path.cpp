/*
 * Splits path text into a drive, a root flag and a list of components, and derives the normal text
 * from them. Methods that change a path edit the parts of a copy and then call rebuild_text, so
 * parts and text must not be changed separately. Comparison, ordering and hashing all use the
 * flavour and compare_key, which keeps them in agreement in sets and maps. Only absolute asks the
 * system anything, namely for the current folder.
 */
#include "media_files/media_path.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

namespace avbatch {

namespace {

bool is_sep(QChar c, PathFlavour f) {
  return c == u'/' || (f == PathFlavour::Windows && c == u'\\');
}

QChar sep_of(PathFlavour f) {
  return f == PathFlavour::Windows ? u'\\' : u'/';
}

void append_parts(QStringList &parts, QStringView rest, PathFlavour f) {
  qsizetype start = 0;
  // The loop runs one step past the end so that the last component is closed like the others. The
  // size test must come first, because rest[rest.size()] is out of range.
  for (qsizetype i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || is_sep(rest[i], f)) {
      QStringView part = rest.mid(start, i - start);
      if (!part.isEmpty() && part != u".")
        parts.append(part.toString());
      start = i + 1;
    }
  }
}

} // namespace

MediaPath::MediaPath(const QString &text, PathFlavour flavour) : flavour_(flavour) {
  QStringView rest(text);
  if (flavour == PathFlavour::Windows) {
    // Three or more leading separators do not make a network path; such text falls through and
    // becomes a rooted path without a drive.
    if (rest.size() >= 2 && is_sep(rest[0], flavour) && is_sep(rest[1], flavour) &&
        (rest.size() == 2 || !is_sep(rest[2], flavour))) {
      // A network path: \\server\share is its drive, and it is always rooted.
      qsizetype i = 2;
      QStringList unc;
      // "\\srv\share\a\b" gives the drive "\\srv\share" and leaves "a\b" for append_parts. The
      // separators after the share are consumed here, so the later root test would not see them.
      for (int k = 0; k < 2 && i < rest.size(); ++k) {
        qsizetype end = i;
        while (end < rest.size() && !is_sep(rest[end], flavour))
          ++end;
        if (end > i)
          unc.append(rest.mid(i, end - i).toString());
        i = end;
        while (i < rest.size() && is_sep(rest[i], flavour))
          ++i;
      }
      drive_ = QStringLiteral("\\\\") + unc.join(u'\\');
      root_ = true;
      rest = rest.mid(i);
    } else if (rest.size() >= 2 && rest[1] == u':' && rest[0].isLetter() &&
               rest[0].unicode() < 128) {
      drive_ = rest.left(2).toString();
      rest = rest.mid(2);
    }
  }
  if (!rest.isEmpty() && is_sep(rest[0], flavour))
    root_ = true;
  append_parts(parts_, rest, flavour);
  rebuild_text();
}

void MediaPath::rebuild_text() {
  const QChar sep = sep_of(flavour_);
  text_ = drive_;
  // The root separator is what tells "C:\x" from the drive-relative "C:x".
  if (root_)
    text_ += sep;
  text_ += parts_.join(sep);
  if (text_.isEmpty())
    text_ = QStringLiteral(".");
}

QString MediaPath::qt_text() const {
  if (flavour_ == PathFlavour::Windows) {
    QString t = text_;
    t.replace(u'\\', u'/');
    return t;
  }
  return text_;
}

bool MediaPath::is_absolute() const {
  if (flavour_ == PathFlavour::Windows)
    return root_ && !drive_.isEmpty();
  return root_;
}

QString MediaPath::name() const {
  return parts_.isEmpty() ? QString() : parts_.last();
}

QString MediaPath::extension() const {
  const QString n = name();
  const qsizetype dot = n.lastIndexOf(u'.');
  // "a.tar.gz" gives ".gz", while ".profile" and "a." give nothing. A name without a dot has index
  // -1 and is caught by the same test.
  if (dot <= 0 || dot == n.size() - 1)
    return QString();
  return n.mid(dot);
}

QString MediaPath::stem() const {
  const QString n = name();
  return n.left(n.size() - extension().size());
}

MediaPath MediaPath::parent() const {
  MediaPath p = *this;
  if (!p.parts_.isEmpty()) {
    p.parts_.removeLast();
    p.rebuild_text();
  }
  return p;
}

MediaPath MediaPath::joined(const QString &other) const {
  const MediaPath o(other, flavour_);
  // A Windows "\x" has a root but no drive, so it does not replace this path here; further down it
  // takes over this path's drive.
  if (o.root_ && (flavour_ == PathFlavour::Posix || !o.drive_.isEmpty()))
    return o;
  // "c:x" joined to "C:\a" passes this test, as drives compare without letter case, and is
  // appended to give "C:\a\x".
  if (!o.drive_.isEmpty() && o.drive_.compare(drive_, Qt::CaseInsensitive) != 0)
    return o;
  MediaPath p = *this;
  if (o.root_) {
    // "\x" on the Windows flavour: the root of this path's drive.
    p.root_ = true;
    p.parts_ = o.parts_;
  } else {
    p.parts_ += o.parts_;
  }
  p.rebuild_text();
  return p;
}

MediaPath MediaPath::with_name(const QString &name) const {
  return parent().joined(name);
}

MediaPath MediaPath::absolute() const {
  if (is_absolute())
    return *this;
  if (flavour_ == PathFlavour::Windows && !drive_.isEmpty() && flavour_ == native_flavour()) {
    // Drive-relative ("C:x"): only the system knows that drive's folder.
    return MediaPath(QFileInfo(qt_text()).absoluteFilePath(), flavour_);
  }
  return MediaPath(QDir::currentPath(), flavour_).joined(text_);
}

MediaPath MediaPath::lexically_folded() const {
  MediaPath p = *this;
  QStringList out;
  for (const QString &part : parts_) {
    if (part == u"..") {
      // A ".." removes only a real component before it. The relative "a/../../b" becomes "../b",
      // while the rooted "/a/../../b" becomes "/b".
      if (!out.isEmpty() && out.last() != u"..") {
        out.removeLast();
        continue;
      }
      if (root_)
        continue;
    }
    out.append(part);
  }
  p.parts_ = out;
  p.rebuild_text();
  return p;
}

QString MediaPath::compare_key() const {
  return flavour_ == PathFlavour::Windows ? text_.toLower() : text_;
}

bool operator<(const MediaPath &a, const MediaPath &b) {
  if (a.flavour_ != b.flavour_)
    return a.flavour_ < b.flavour_;
  return a.compare_key() < b.compare_key();
}

size_t qHash(const MediaPath &p, size_t seed) noexcept {
  return qHashMulti(seed, int(p.flavour()), p.compare_key());
}

} // namespace avbatch
