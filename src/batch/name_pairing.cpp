/*
 * Indexes the audio files by the key of their stem, then looks up each video's key, so matching
 * takes one pass over each list.
 */
#include "batch/name_pairing.h"

#include <QHash>

namespace avbatch {

QString name_pairing_key(const QString &name) {
  // Normalising comes first, since it turns a full-width "＿" into the "_" that the loop drops:
  // "Clip 01" and "clip_01" both give "clip01".
  const QString folded = name.normalized(QString::NormalizationForm_KC).toCaseFolded();
  QString key;
  key.reserve(folded.size());
  for (const QChar c : folded)
    if (!c.isSpace() && c != u'_' && c != u'-' && c != u'.')
      key += c;
  return key;
}

std::vector<VideoAudioPair> pair_videos_by_name(const QList<MediaPath> &videos,
                                                const QList<MediaPath> &audios) {
  // Candidates per key, in the audios' order.
  QHash<QString, QList<qsizetype>> by_key;
  for (qsizetype i = 0; i < audios.size(); ++i)
    by_key[name_pairing_key(audios[i].stem())].append(i);
  std::vector<VideoAudioPair> pairs;
  for (const MediaPath &video : videos) {
    const auto found = by_key.constFind(name_pairing_key(video.stem()));
    if (found == by_key.constEnd())
      continue;
    // The first audio with the key is the fallback when none lies in the video's folder.
    qsizetype chosen = found->first();
    const MediaPath folder = video.absolute().parent();
    for (const qsizetype i : *found)
      if (audios[i].absolute().parent() == folder) {
        chosen = i;
        break;
      }
    pairs.emplace_back(video, audios[chosen]);
  }
  return pairs;
}

} // namespace avbatch
