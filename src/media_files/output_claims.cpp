#include "media_files/output_claims.h"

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
}

bool OutputClaims::is_claimed(const MediaPath &p) const {
  const QString k = key(p);
  std::lock_guard lock(mutex_);
  return claimed_.contains(k);
}

MediaPath OutputClaims::claim_chosen(const std::function<MediaPath(const ClaimedTest &)> &choose) {
  std::lock_guard lock(mutex_);
  const MediaPath chosen = choose([this](const MediaPath &p) { return claimed_.contains(key(p)); });
  claimed_.insert(key(chosen));
  return chosen;
}

} // namespace avbatch
