/*
 * Keeps a mutex-guarded set of case-folded path keys and hands out names that are not in it. Most
 * calls compute the key first and then lock, but claim_chosen holds the lock while its callback
 * runs. The callback must ask through the Choice it is given: calling try_claim, release or
 * is_claimed there would lock the same non-recursive mutex twice.
 */
#include "media_files/output_claims.h"

#include <QFileInfo>

#include <algorithm>

namespace avbatch {

QString OutputClaims::key(const MediaPath &p) {
  return QString::number(int(p.flavour())) + u'|' +
         p.absolute().lexically_folded().text().toCaseFolded();
}

bool OutputClaims::try_claim(const MediaPath &p) {
  const QString k = key(p);
  std::lock_guard lock(mutex_);
  if (claimed_.contains(k))
    return false;
  claimed_.insert(k);
  return true;
}

void OutputClaims::release(const MediaPath &p) {
  const QString k = key(p);
  std::lock_guard lock(mutex_);
  claimed_.remove(k);
  // A released number may be free again: numbering starts over.
  next_number_.clear();
}

bool OutputClaims::is_claimed(const MediaPath &p) const {
  const QString k = key(p);
  std::lock_guard lock(mutex_);
  return claimed_.contains(k);
}

std::optional<MediaPath>
OutputClaims::Choice::first_numbered(const MediaPath &wanted, qint64 last,
                                     const std::function<bool(const MediaPath &)> &usable) {
  // The reference writes progress back into the map; a new entry starts at 0 and is raised to 1.
  // On a hit it stays at the returned number, which the next call passes over once that name is
  // claimed.
  qint64 &next = claims_.next_number_[key(wanted)];
  for (next = std::max<qint64>(next, 1); next <= last; ++next) {
    const MediaPath candidate = numbered_name(wanted, next);
    if (!claimed(candidate) && usable(candidate))
      return candidate;
  }
  return std::nullopt;
}

MediaPath OutputClaims::claim_chosen(const std::function<MediaPath(Choice &)> &choose) {
  std::lock_guard lock(mutex_);
  Choice choice(*this);
  const MediaPath chosen = choose(choice);
  claimed_.insert(key(chosen));
  return chosen;
}

bool name_taken_on_disk(const MediaPath &p) {
  const QFileInfo info(p.qt_text());
  return info.exists() || info.isSymLink();
}

bool regular_file_at(const MediaPath &p) {
  // QFileInfo looks without opening; a link is seen as one before it is
  // followed.
  const QFileInfo info(p.qt_text());
  return !info.isSymLink() && info.isFile();
}

MediaPath numbered_name(const MediaPath &p, qint64 number) {
  return p.with_name(p.stem() + u'_' + QString::number(number) + p.extension());
}

} // namespace avbatch
