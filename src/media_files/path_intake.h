#pragma once

// Turning texts that name files (list rows, dropped items, file URLs) into
// existing media paths, and creating folders.

#include "media_files/media_path.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace avbatch {

// Decides whether a file is wanted (is_video, is_audio).
using PathFilter = std::function<bool(const MediaPath &)>;

// The path a text names. Braces, backslashes, double quotes and spaces are
// stripped at both ends (on the Windows flavour a leading "\\" of a network
// path and the "\" of a drive root stay); a text beginning with "file://" is
// read as a file URL. Gives nothing for a text that names nothing: empty
// after stripping, or a file URL with an empty path.
std::optional<MediaPath> _coerce_path(const QString &s, PathFlavour flavour = native_flavour());

// The paths among `items` under which something exists (links followed), in
// order, each once.
QList<MediaPath> parse_drop_paths(const QStringList &items, PathFlavour flavour = native_flavour());

// The regular files below `folder`, at any depth, that `filt` accepts: first
// the files among the folder's own entries in listing order, then each
// subfolder in turn, depth first. Links to folders are not entered; folders
// that cannot be read are skipped.
QList<MediaPath> walk_files(const MediaPath &folder, const PathFilter &filt);

// The files that `paths` name or hold and that `filt` accepts: a file is
// taken as it is, a folder is replaced by walk_files of it, anything else is
// dropped. Repeats are dropped, the first one staying. Not sorted.
QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt,
                           PathFlavour flavour = native_flavour());

// Creates the folder `p` and its missing parents; an existing folder is no
// error. Throws std::runtime_error naming the folder when it cannot be made.
void safe_mkdir(const MediaPath &p);

} // namespace avbatch
