/*
 * Computes the mark that ties an extracted file to its video, and checks a file for it.
 * carries_mark_of works out the mark afresh from the video's present path and size and compares
 * the whole text.
 */
#include "media_ops/output_mark.h"

#include "media_files/output_claims.h"
#include "media_ops/clip/source_mark.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace avbatch {

namespace {

constexpr const char *MARK_PREFIX = "avbatch-source:1:";
// Hexadecimal digits of the hash the mark keeps: 128 bits, far beyond any
// chance of two videos meeting.
constexpr int MARK_DIGITS = 32;

} // namespace

QString source_mark(const MediaPath &video) {
  const QFileInfo info(video.qt_text());
  // Qt returns an empty canonical path for a file that does not exist; the absolute path is hashed
  // then.
  const QString canonical = info.canonicalFilePath();
  const QString where = canonical.isEmpty() ? video.absolute().qt_text() : canonical;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(where.toUtf8());
  // The zero byte separates path and size: without it, "/v1" of 23 bytes and "/v12" of 3 bytes
  // would hash the same text.
  hash.addData(QByteArrayView("\0", 1));
  hash.addData(QByteArray::number(info.size()));
  return QString::fromLatin1(MARK_PREFIX) +
         QString::fromLatin1(hash.result().toHex().left(MARK_DIGITS));
}

bool carries_mark_of(const MediaPath &file, const MediaPath &video) {
  if (!regular_file_at(file))
    return false;
  const std::optional<QString> mark = clip::read_source_mark(file.qt_text());
  return mark && *mark == source_mark(video);
}

} // namespace avbatch
