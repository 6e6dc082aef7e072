/*
 * Derives the suggested folder from the first added path: its folder, then the subfolder below it,
 * then links resolved where that can be done.
 */
#include "batch/out_dir_suggestion.h"

#include "media_files/output_paths.h"

#include <QFileInfo>

#include <optional>

namespace avbatch {

MediaPath folder_of(const MediaPath &p) {
  return QFileInfo(p.qt_text()).isDir() ? p : p.parent();
}

QString resolved_text(const MediaPath &p) {
  const std::optional<MediaPath> r = resolve_path(p);
  return r ? r->text() : p.text();
}

QString suggested_out_dir(const MediaPath &first) {
  return resolved_text(suggest_sub_outdir(folder_of(first)));
}

} // namespace avbatch
