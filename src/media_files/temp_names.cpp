/*
 * Builds the names of a job's working files and recognises them again through the same prefix and
 * infix, so changing either constant changes both sides together.
 */
#include "media_files/temp_names.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace avbatch {

namespace {

const QString temp_output_prefix = QStringLiteral(".avbatch-");
const QString temp_audio_infix = QStringLiteral("_tmp_audio_");

} // namespace

QString temp_output_file_name(const QString &random_hex, const QString &extension) {
  return temp_output_prefix + random_hex + extension;
}

QString temp_audio_file_name(const QString &stem, const QString &hex8) {
  return stem + temp_audio_infix + hex8 + QStringLiteral(".m4a");
}

QString claim_file_name(const QString &name) {
  // Case is folded before hashing, so "A.mp4" and "a.mp4" share one claim file.
  const QByteArray hash =
      QCryptographicHash::hash(name.toCaseFolded().toUtf8(), QCryptographicHash::Sha256);
  return temp_output_prefix + QString::fromLatin1(hash.toHex().left(16)) + QStringLiteral(".claim");
}

bool is_temp_name(const QString &name) {
  // The stem is free text, so the pattern is tied to the end only; temporary outputs and claims
  // are both caught by their prefix.
  static const QRegularExpression temp_audio(QRegularExpression::escape(temp_audio_infix) +
                                             QStringLiteral("[0-9a-f]{8}\\.m4a$"));
  return name.startsWith(temp_output_prefix) || temp_audio.match(name).hasMatch();
}

} // namespace avbatch
