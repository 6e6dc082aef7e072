/*
 * Finds a job's earlier result by listing the wanted output's folder, gathering the names it could
 * stand under and testing each against the fingerprint. Folder listings and claims are shared by
 * all calls on one lookup; the mutex covers the listings, while files are tested outside it.
 */
#include "media_ops/finished_result.h"

#include "media_ops/result_mark.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace avbatch {

namespace {

// Names compare as the batch's claims do: letter case aside.
QString folded(const QString &name) {
  return name.toCaseFolded();
}

QString stem_key(const QString &stem, const QString &extension) {
  return folded(stem) + u'\n' + folded(extension);
}

} // namespace

QList<MediaPath> FinishedLookup::names_in_use(const MediaPath &wanted) {
  const MediaPath folder = wanted.parent();
  const QString folder_key = folder.absolute().text();
  // Held while the folder is read too, so that jobs arriving together wait for one listing instead
  // of each making their own. Files that appear later are not seen.
  const std::lock_guard<std::mutex> lock(mutex_);
  auto it = folders_.find(folder_key);
  if (it == folders_.end()) {
    FolderNames listed;
    // The first group is greedy, so only the last number counts: "a_1_2.mp4" gives stem "a_1",
    // number 2, extension ".mp4".
    static const QRegularExpression numbered(QStringLiteral("^(.*)_([0-9]+)(\\.[^.]*)?$"));
    const QStringList entries =
        QDir(folder.qt_text()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : entries) {
      listed.names.insert(folded(name), name);
      const QRegularExpressionMatch m = numbered.match(name);
      if (m.hasMatch())
        listed.numbered[stem_key(m.captured(1), m.captured(3))].emplace_back(
            m.captured(2).toULongLong(), name);
    }
    // Pairs sort by number before name, which puts stem_2 ahead of stem_10; plain text order would
    // not.
    for (auto &names : listed.numbered)
      std::sort(names.begin(), names.end());
    it = folders_.insert(folder_key, std::move(listed));
  }
  QList<MediaPath> found;
  if (const auto name = it->names.constFind(folded(wanted.name())); name != it->names.constEnd())
    found << wanted.with_name(*name);
  const auto numbered = it->numbered.constFind(stem_key(wanted.stem(), wanted.extension()));
  if (numbered != it->numbered.constEnd())
    for (const auto &[number, name] : *numbered)
      found << wanted.with_name(name);
  return found;
}

std::optional<MediaPath> FinishedLookup::find(const QString &fingerprint, const MediaPath &output,
                                              const FinishedSearch &search) {
  if (fingerprint.isEmpty())
    return std::nullopt;
  const QList<MediaPath> candidates =
      search.disk == DiskCheck::AsIfEmpty ? QList<MediaPath>{output} : names_in_use(search.wanted);
  for (const MediaPath &c : candidates) {
    // The cheap claim test comes first and spares reading a file another job already took.
    if (recognised_.is_claimed(c) || !is_finished_result(c, fingerprint))
      continue;
    // Another thread may have claimed the file during the check, so this claim decides; the loser
    // goes on to the next candidate.
    if (recognised_.try_claim(c))
      return c;
  }
  return std::nullopt;
}

} // namespace avbatch
