#pragma once

// Natural order of file names: runs of decimal digits compare as numbers,
// everything else as lower-cased text, so "第2集" comes before "第10集".

#include "media_files/media_path.h"

#include <QList>
#include <QString>

#include <compare>
#include <string>
#include <vector>

namespace avbatch {

// Alternating text and number elements, beginning and ending with a text
// (either of which may be empty). Text elements are lower-cased code points;
// number elements are their digit values without leading zeros, so numbers
// of any length compare by value.
class NaturalKey {
public:
  const std::vector<std::u32string> &elements() const { return elements_; }

  friend bool operator==(const NaturalKey &, const NaturalKey &) = default;
  friend std::strong_ordering operator<=>(const NaturalKey &a, const NaturalKey &b);

private:
  friend NaturalKey natural_key(const QString &s);
  std::vector<std::u32string> elements_;
};

// The sort key of natural order for a file name. Digits are every Unicode
// decimal digit (the full-width ones too).
NaturalKey natural_key(const QString &s);

// `paths` sorted by the natural key of their names (the last component,
// without the folder); names with equal keys (the same name in several
// folders, or names that differ only in letter case or leading zeros) by the
// natural key of the whole path, then by the path's bytes (UTF-8). The order
// is total: it depends only on the paths, never on the order they came in,
// so the same files are listed, paired and numbered alike on every machine.
QList<MediaPath> sorted_by_name(QList<MediaPath> paths);

} // namespace avbatch
