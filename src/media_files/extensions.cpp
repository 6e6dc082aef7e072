#include "media_files/extensions.h"

#include <QMap>
#include <QStringList>

namespace avbatch {

const QSet<QString> VIDEO_EXTS = {".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4", ".webm", ".wmv"};
const QSet<QString> AUDIO_EXTS = {".aac", ".flac", ".m4a", ".mp3", ".ogg", ".opus", ".wav", ".wma"};

namespace {

// The demuxers that read each accepted extension. An .m4v is an MP4 file or
// a raw MPEG-4 picture; the others have one reader each ("mov" reads MOV,
// MP4 and M4A, "matroska" MKV and WebM, "asf" WMV and WMA, "ogg" Ogg and Opus).
const QMap<QString, QStringList> &demuxers_by_extension() {
  static const QMap<QString, QStringList> table = {
      {".avi", {"avi"}}, {".flv", {"flv"}},   {".m4v", {"mov", "m4v"}}, {".mkv", {"matroska"}},
      {".mov", {"mov"}}, {".mp4", {"mov"}},   {".webm", {"matroska"}},  {".wmv", {"asf"}},
      {".aac", {"aac"}}, {".flac", {"flac"}}, {".m4a", {"mov"}},        {".mp3", {"mp3"}},
      {".ogg", {"ogg"}}, {".opus", {"ogg"}},  {".wav", {"wav"}},        {".wma", {"asf"}},
  };
  return table;
}

} // namespace

bool is_video(const MediaPath &p) {
  return VIDEO_EXTS.contains(p.extension().toLower());
}

bool is_audio(const MediaPath &p) {
  return AUDIO_EXTS.contains(p.extension().toLower());
}

QString media_demuxers() {
  QStringList names;
  for (const QString &ext : VIDEO_EXTS + AUDIO_EXTS)
    for (const QString &name : demuxers_by_extension().value(ext))
      if (!names.contains(name))
        names << name;
  names.sort();
  return names.join(u',');
}

QString demuxers_for(const QString &path) {
  // Forms an extraction writes (a sound copied as it is) that are no input:
  // each output is read back and measured before it counts as done, by the
  // one reader of its form.
  static const QMap<QString, QString> written_only = {
      {".ac3", "ac3"}, {".eac3", "eac3"}, {".mka", "matroska"}};
  const qsizetype dot = path.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : path.mid(dot).toLower();
  return written_only.value(ext, media_demuxers());
}

QString media_protocols() {
  return QStringLiteral("file");
}

} // namespace avbatch
