/*
 * Remembers an output subfolder for each source and rebuilds it below the output folder. The first
 * entry for a source wins. Names are checked on lookup, against the output folder's flavour, and
 * an unfit subfolder yields the output folder itself.
 */
#include "media_files/output_subfolders.h"

namespace avbatch {

bool is_plain_subfolder(const QStringList &subfolder, PathFlavour flavour) {
  for (const QString &name : subfolder) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
      return false;
    // A name such as "D:x" would be parsed as having a drive, and joined could then replace the
    // output folder.
    if (flavour == PathFlavour::Windows && (name.contains(u'\\') || name.contains(u':')))
      return false;
  }
  return true;
}

void OutputSubfolders::add(const MediaPath &source, const QStringList &subfolder) {
  if (!by_source_.contains(source))
    by_source_.insert(source, subfolder);
}

MediaPath OutputSubfolders::folder_for(const MediaPath &source, const MediaPath &out_dir) const {
  const auto found = by_source_.constFind(source);
  if (found == by_source_.constEnd() || !is_plain_subfolder(*found, out_dir.flavour()))
    return out_dir;
  MediaPath folder = out_dir;
  for (const QString &name : *found)
    folder = folder.joined(name);
  return folder;
}

} // namespace avbatch
