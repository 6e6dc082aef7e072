/*
 * Decides which of a source's tags its output keeps, and copies the source's modification time.
 * kept_tags_of condenses the probed tags into a KeptTags, which kept_tag_args turns into ffmpeg
 * options; extracted_tags takes its own way, from the probed tags straight to key and value pairs.
 * The two date functions report failure by what they return.
 */
#include "media_ops/kept_tags.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace avbatch {

namespace {

const QString APPLE_KEY_PREFIX = QStringLiteral("com.apple.quicktime.");

// Exactly three lower-case ASCII letters: "eng" passes, "en" and "ENG" do not.
bool is_language_code(const QString &text) {
  if (text.size() != 3)
    return false;
  for (const QChar c : text)
    if (c < u'a' || c > u'z')
      return false;
  return true;
}

} // namespace

KeptTags kept_tags_of(const clip::VideoInfo &source) {
  KeptTags kept;
  for (const auto &[key, value] : source.tags)
    if (key.startsWith(APPLE_KEY_PREFIX, Qt::CaseInsensitive))
      kept.apple_keys = true;
  if (is_language_code(source.audio_language))
    kept.audio_language = source.audio_language;
  return kept;
}

QStringList kept_tag_args(const KeptTags &kept, bool sound) {
  QStringList args{"-map_metadata", "0"};
  if (kept.apple_keys)
    // Written as keys, every tag would be: the container's brands, which
    // the muxer sets itself, are left out so that they are not stated twice.
    args << "-movflags"
         << "+faststart+use_metadata_tags"
         << "-metadata"
         << "major_brand="
         << "-metadata"
         << "minor_version="
         << "-metadata"
         << "compatible_brands=";
  else
    args << "-movflags"
         << "+faststart";
  // The option names the output's first audio stream, so it is added only when the output has
  // sound.
  if (sound && !kept.audio_language.isEmpty())
    args << "-metadata:s:a:0" << QStringLiteral("language=") + kept.audio_language;
  return args;
}

QList<std::pair<QString, QString>> extracted_tags(const clip::VideoInfo &source,
                                                  bool keep_location) {
  QList<std::pair<QString, QString>> tags;
  // Blankness is judged on the trimmed value, but the value is stored untrimmed.
  auto keep = [&](const QString &key, const QString &value) {
    if (!value.trimmed().isEmpty())
      tags.append({key, value});
  };
  for (const char *key : {"title", "artist", "album"})
    keep(QString::fromLatin1(key), source.tag(QString::fromLatin1(key)));
  QString date = source.tag(QStringLiteral("date"));
  // The first ten characters of an ISO timestamp are its day: "2024-05-01T10:20:30Z" gives
  // "2024-05-01". With neither tag the date stays empty and keep drops it.
  if (date.trimmed().isEmpty())
    date = source.tag(QStringLiteral("creation_time")).left(10);
  keep(QStringLiteral("date"), date);
  for (const char *key : {"comment", "genre"})
    keep(QString::fromLatin1(key), source.tag(QString::fromLatin1(key)));
  if (keep_location) {
    QString where = source.tag(QStringLiteral("location"));
    // The plain tag wins; Apple's key is asked only when that one is blank.
    if (where.trimmed().isEmpty())
      where = source.tag(APPLE_KEY_PREFIX + QStringLiteral("location.ISO6709"));
    keep(QStringLiteral("location"), where);
  }
  return tags;
}

bool take_file_date(const MediaPath &file, const MediaPath &source) {
  const QDateTime when = QFileInfo(source.qt_text()).lastModified().toUTC();
  if (!when.isValid())
    return false;
  // setFileTime needs an open file, and ReadWrite opens it without truncating it as WriteOnly
  // alone would.
  QFile out(file.qt_text());
  return out.open(QIODevice::ReadWrite) && out.setFileTime(when, QFileDevice::FileModificationTime);
}

QString dated_like_source(const MediaPath &file, const MediaPath &source, bool keep_dates) {
  // The order matters: with keep_dates off, the file is not touched at all.
  if (!keep_dates || take_file_date(file, source))
    return {};
  return QStringLiteral("（警告：无法把文件日期设为源文件的日期）");
}

} // namespace avbatch
