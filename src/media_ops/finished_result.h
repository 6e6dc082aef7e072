#pragma once

// Where a batch run again after a crash, a power cut or a stop finds the
// results its jobs finished before, so that it does only what is missing.
// A file counts as a job's finished result only by proof: it carries the
// mark of that job's fingerprint and is unchanged since (result_mark.h).
// Another video's result, one made with other settings, a file the user
// edited or one cut off is never taken for it.

#include "media_files/media_path.h"
#include "media_files/output_claims.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace avbatch {

// Where one job looks for its finished result.
struct FinishedSearch {
  // The name its output wanted before anything was in its way; the numbered
  // names after it (stem_1, stem_2, ...) are looked at too.
  MediaPath wanted;
  // With DiskCheck::AsIfEmpty names never number on: the planned name only.
  DiskCheck disk = DiskCheck::Look;
};

// The finished results the jobs of one batch look for, shared by its jobs.
// Each output folder is listed once for the whole batch, however many jobs
// look in it.
class FinishedLookup {
public:
  // The finished result of the job whose fingerprint is `fingerprint` among
  // the files `output` could stand under: with DiskCheck::Look the name it
  // wanted, then the numbered names of it by number; with
  // DiskCheck::AsIfEmpty `output` only. The file found is claimed for this
  // job: two jobs with one fingerprint (the same video added twice) never
  // share one. Nothing when there is none or `fingerprint` is empty. Reads
  // the files: for worker threads.
  std::optional<MediaPath> find(const QString &fingerprint, const MediaPath &output,
                                const FinishedSearch &search);

private:
  // One folder's file names as listed once: the names themselves and, by
  // stem and extension, the numbered names (stem_N.ext) with their numbers.
  struct FolderNames {
    QHash<QString, QString> names;
    QHash<QString, std::vector<std::pair<qulonglong, QString>>> numbered;
  };
  // The files that stand under `wanted` or a numbered name of it, wanted
  // first, then by number.
  QList<MediaPath> names_in_use(const MediaPath &wanted);

  std::mutex mutex_;
  QHash<QString, FolderNames> folders_;
  OutputClaims recognised_;
};

} // namespace avbatch
