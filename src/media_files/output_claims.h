#pragma once

// Output names handed to jobs that have not written their file yet. Jobs of a
// batch run at the same time and choose their names long before the file
// appears on disk, so a probe of the disk alone would give two of them the
// same name; a batch holds one OutputClaims for its life and every name it
// hands out is claimed there.

#include "media_files/media_path.h"

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace avbatch {

class OutputClaims {
public:
  // Paths are compared as absolute paths with ".." folded and without regard
  // to letter case on every platform: on the file systems that ignore case
  // (Windows, macOS, FAT drives anywhere) Trip.mp3 and trip.mp3 are one file.
  bool try_claim(const MediaPath &p);
  void release(const MediaPath &p);
  bool is_claimed(const MediaPath &p) const;

  // Runs `choose` under the claims' lock, with a test for claimed names that
  // it may call, and claims the path it returns: the choice and the claim
  // are one step for every other thread. What `choose` throws passes on and
  // nothing is claimed.
  using ClaimedTest = std::function<bool(const MediaPath &)>;
  MediaPath claim_chosen(const std::function<MediaPath(const ClaimedTest &)> &choose);

private:
  static QString key(const MediaPath &p);

  mutable std::mutex mutex_;
  QSet<QString> claimed_;
};

// Whether a name chosen for an output also has to be free on disk, or only
// among the batch's own names (a batch planned as if its output folder were
// empty, so that machines sharing one folder agree on every name).
enum class DiskCheck { Look, AsIfEmpty };

} // namespace avbatch
