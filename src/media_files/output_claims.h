#pragma once

// Output names handed to jobs that have not written their file yet. Jobs of a
// batch run at the same time and choose their names long before the file
// appears on disk, so a probe of the disk alone would give two of them the
// same name; a batch holds one OutputClaims for its life and every name it
// hands out is claimed there.

#include "media_files/media_path.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace avbatch {

class OutputClaims {
public:
  // Paths are compared as absolute paths with ".." folded and without regard
  // to letter case on every platform: on the file systems that ignore case
  // (Windows, macOS, FAT drives anywhere) Trip.mp3 and trip.mp3 are one file.
  bool try_claim(const MediaPath &p);
  void release(const MediaPath &p);
  bool is_claimed(const MediaPath &p) const;

  // What a choice made under the claims' lock may ask of them.
  class Choice {
  public:
    bool claimed(const MediaPath &p) const { return claims_.claimed_.contains(key(p)); }
    // The first of numbered_name(wanted, 1), numbered_name(wanted, 2), ...
    // up to number `last` that is not claimed and that `usable` accepts;
    // nothing when none is. The numbers a call has passed over are not
    // tried again for the same `wanted` (they were taken, and a claimed
    // name stays claimed), so n outputs that want one name cost n tries in
    // all, not n * n / 2.
    std::optional<MediaPath> first_numbered(const MediaPath &wanted, qint64 last,
                                            const std::function<bool(const MediaPath &)> &usable);

  private:
    friend class OutputClaims;
    explicit Choice(OutputClaims &claims) : claims_(claims) {}
    OutputClaims &claims_;
  };

  // Runs `choose` under the claims' lock and claims the path it returns: the
  // choice and the claim are one step for every other thread. What `choose`
  // throws passes on and nothing is claimed.
  MediaPath claim_chosen(const std::function<MediaPath(Choice &)> &choose);

private:
  static QString key(const MediaPath &p);

  mutable std::mutex mutex_;
  QSet<QString> claimed_;
  // Per wanted name (its key), the number its numbering goes on from.
  QHash<QString, qint64> next_number_;
};

// Whether something stands under the name on disk, a dangling link too:
// writing through a dangling link would create a file wherever it points.
bool name_taken_on_disk(const MediaPath &p);

// Whether a regular file itself stands under the name: not a link, a folder,
// a pipe, a device or a socket. Nothing else under an output's name is ever
// opened: opening a pipe waits for a writer that never comes, and a link
// leads to a file the program did not write.
bool regular_file_at(const MediaPath &p);

// `p`'s stem, "_", `number` in decimal and `p`'s extension, in `p`'s folder:
// Talk.MP4 and 2 give Talk_2.MP4.
MediaPath numbered_name(const MediaPath &p, qint64 number);

// Whether a name chosen for an output also has to be free on disk, or only
// among the batch's own names (a batch planned as if its output folder were
// empty, so that machines sharing one folder agree on every name).
enum class DiskCheck { Look, AsIfEmpty };

} // namespace avbatch
