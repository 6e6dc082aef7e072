#pragma once

// Outputs that keep the folder tree of the inputs ("保持子文件夹结构"): a
// video found below an added folder is written below the output folder in
// the same subfolders (in/2024/春/a.mp4 -> out/2024/春/a.mp4), so that
// same-named videos of different folders keep their names.

#include "media_files/media_path.h"

#include <QHash>
#include <QStringList>

namespace avbatch {

// Whether `subfolder` can stand below an output folder: every name in it is
// one folder's name, neither "." nor "..", and holds no separator (nor, on
// the Windows flavour, a drive's colon), so the folder it leads to never
// lies outside the output folder.
bool is_plain_subfolder(const QStringList &subfolder, PathFlavour flavour = native_flavour());

// Per source file, the subfolder its outputs go to. Empty: every output in
// the output folder itself, as without the tree.
class OutputSubfolders {
public:
  // Notes where `source` was found; a source noted already keeps its first
  // subfolder (a file that came both from a folder and by itself).
  void add(const MediaPath &source, const QStringList &subfolder);
  bool empty() const { return by_source_.isEmpty(); }

  // The folder the outputs of `source` go to: `out_dir` joined with its
  // subfolder; `out_dir` itself for a source without one, and for one whose
  // subfolder is not plain (is_plain_subfolder).
  MediaPath folder_for(const MediaPath &source, const MediaPath &out_dir) const;

private:
  QHash<MediaPath, QStringList> by_source_;
};

} // namespace avbatch
