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
std::optional<MediaPath> path_from_input(const QString &s, PathFlavour flavour = native_flavour());

// The paths among `items` under which something exists (links followed), in
// order, each once.
QList<MediaPath> parse_drop_paths(const QStringList &items, PathFlavour flavour = native_flavour());

// What the folder walks of one intake of inputs (a folder added, a drop, a
// command's inputs) leave out, and what they could not take.
class WalkScope {
public:
  // No walk enters `skipped`, the output folder that is set, wherever it
  // lies below a walked folder and however it is written (links followed):
  // a batch never takes its own earlier results as inputs. A folder that is
  // walked itself is still walked.
  explicit WalkScope(const std::optional<MediaPath> &skipped = std::nullopt);

  // Files that a walk found and could not take because the platform cannot
  // hand their names back to the file system (on Linux, names that are not
  // UTF-8, such as GBK names from an archive), and folders of such names,
  // whose files could not be looked at; named as readable text (the bytes
  // that are not UTF-8 as \xHH), in walk order. Also texts given as inputs
  // that name nothing because of such bytes (see unreadable_name).
  const QStringList &unreadable() const { return unreadable_; }
  // Files and folders that a walk found and could not look at because their
  // path is longer than the system allows (exceeds_path_limit), named as
  // unreadable() names them, in walk order.
  const QStringList &too_long() const { return too_long_; }

  // Whether a walk must not enter `folder`, the child `name` of a walked
  // folder whose resolved form is `resolved_parent`.
  bool skips(const std::optional<MediaPath> &resolved_parent, const MediaPath &folder,
             const QString &name) const;
  // Whether there is a folder to skip at all.
  bool skips_any() const { return skipped_ || skipped_fallback_; }
  void add_unreadable(const QString &text) { unreadable_ << text; }
  void add_too_long(const QString &text) { too_long_ << text; }

private:
  std::optional<MediaPath> skipped_;        // resolved when that worked
  std::optional<QString> skipped_fallback_; // else its absolute text, ".." folded
  QStringList unreadable_;
  QStringList too_long_;
};

// The regular files below `folder`, at any depth, that `filt` accepts: first
// the files among the folder's own entries in listing order, then each
// subfolder in turn, depth first. Links to folders are not entered; folders
// that cannot be read are skipped, and so is the folder `scope` skips.
// Hidden files and folders (names beginning with ".") and the program's own
// temporary files (is_temp_name) are passed over. Files and folders whose
// names cannot be read are noted in `scope`.
QList<MediaPath> walk_files(const MediaPath &folder, const PathFilter &filt,
                            WalkScope *scope = nullptr);

// The files that `paths` name or hold and that `filt` accepts: a file is
// taken as it is (a hidden one too), a folder is replaced by walk_files of it, anything else is
// dropped. Repeats are dropped, the first one staying. Not sorted.
QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt,
                           PathFlavour flavour = native_flavour());
// The same, the folders walked within `scope`, which also notes the texts
// that name nothing because of unreadable bytes.
QList<MediaPath> norm_list(const QStringList &paths, const PathFilter &filt, WalkScope &scope);

// The folders a walk of `folder` passed through to reach `file`, outermost
// first: {"2024", "春"} for in/2024/春/a.mp4 below in; none for a file in
// `folder` itself, or for one that is not below it.
QStringList subfolder_below(const MediaPath &folder, const MediaPath &file);

// A file an intake took, and the subfolder it lay in below the added folder
// that held it (subfolder_below); none for a file named by itself.
struct TakenFile {
  MediaPath path;
  QStringList subfolder;
};

// norm_list within `scope`, each file with its subfolder. `given`, when not
// empty, holds one subfolder per text of `paths`, which goes before the
// subfolders found below that text's folder (a list row that remembers
// where its file was found).
QList<TakenFile> norm_list_in_tree(const QStringList &paths, const PathFilter &filt,
                                   WalkScope &scope, const QList<QStringList> &given = {});

// Whether a text given as an input names nothing because the bytes of a name
// could not be read as text on the way in (an argument or a dropped URL with
// a GBK name arrives with U+FFFD in their place).
bool unreadable_name(const QString &text);

// Creates the folder `p` and its missing parents; an existing folder is no
// error. Throws std::runtime_error naming the folder when it cannot be made.
void safe_mkdir(const MediaPath &p);

} // namespace avbatch
