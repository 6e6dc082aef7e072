#include "media_ops/job_fingerprint.h"

#include "media_ops/extract_audio.h"
#include "media_ops/sound_bed.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace avbatch {

namespace {

std::optional<SourceIdentity> read_identity(const QString &path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const QByteArray head = file.read(IDENTITY_END_BYTES);
  if (head.size() != std::min(size, IDENTITY_END_BYTES))
    return std::nullopt;
  hash.addData(head);
  if (size > IDENTITY_END_BYTES) {
    const qint64 tail_start = std::max(IDENTITY_END_BYTES, size - IDENTITY_END_BYTES);
    if (!file.seek(tail_start))
      return std::nullopt;
    const QByteArray tail = file.read(size - tail_start);
    if (tail.size() != size - tail_start)
      return std::nullopt;
    hash.addData(tail);
  }
  return SourceIdentity{size, QString::fromLatin1(hash.result().toHex())};
}

QString number(double value) {
  return QString::number(value, 'g', 12);
}

QString optional_number(const std::optional<double> &value) {
  return value ? number(*value) : QStringLiteral("none");
}

QString mode_name(VideoMode mode) {
  return mode == VideoMode::Compat ? QStringLiteral("compat") : QStringLiteral("fidelity");
}

// The bitrate as the encoder takes it ("192" and "192k" are one), or the
// text itself when it is not one (the job then fails anyway).
QString bitrate_key(const QString &text) {
  try {
    return encoder_bitrate(text);
  } catch (const InvalidBitrate &) {
    return QStringLiteral("invalid:") + text.trimmed();
  }
}

QString sound_key(const ReplaceOptions &o) {
  const SoundOptions &s = o.sound;
  QStringList parts{QStringLiteral("keep_original=%1").arg(s.keep_original ? 1 : 0)};
  if (s.keep_original) {
    parts << QStringLiteral("original_gain=") + number(s.original_gain_db)
          << QStringLiteral("ducking=") + ducking_name(s.ducking);
  }
  parts << QStringLiteral("music_gain=") + number(music_gain_db(s, s.keep_original))
        << QStringLiteral("loudness=") + optional_number(s.loudness_lufs)
        << QStringLiteral("fade_in=") + number(s.fade_in_sec > 0 ? s.fade_in_sec : 0)
        << QStringLiteral("start=") + number(s.start_sec > 0 ? s.start_sec : 0);
  return parts.join(u';');
}

void add_file(QCryptographicHash &hash, const char *role, const MediaPath &path) {
  const std::optional<SourceIdentity> id = source_identity(path);
  hash.addData(QByteArray(role) + '=' +
               (id ? id->text().toLatin1() : QByteArrayLiteral("missing")) + '\n');
}

} // namespace

QString SourceIdentity::text() const {
  return QString::number(size) + u':' + digest;
}

std::optional<SourceIdentity> SourceIdentity::from_text(const QString &text) {
  const qsizetype colon = text.indexOf(u':');
  if (colon <= 0)
    return std::nullopt;
  bool ok = false;
  const qint64 size = text.left(colon).toLongLong(&ok);
  const QString digest = text.mid(colon + 1);
  static const QString hex = QStringLiteral("0123456789abcdef");
  if (!ok || size < 0 || digest.size() != 64)
    return std::nullopt;
  for (QChar c : digest)
    if (!hex.contains(c))
      return std::nullopt;
  return SourceIdentity{size, digest};
}

std::optional<SourceIdentity> source_identity(const MediaPath &path) {
  const QFileInfo info(path.qt_text());
  if (!info.exists() || !info.isFile())
    return std::nullopt;
  return read_identity(info.canonicalFilePath(), info.size());
}

QString shaping_options(const JobSpec &spec) {
  if (const ExtractSpec *e = std::get_if<ExtractSpec>(&spec)) {
    const ExtractOptions &o = e->options;
    QStringList parts{QStringLiteral("extract"),
                      QStringLiteral("format=") + audio_format_name(o.format)};
    if (format_takes_sample_rate(o.format))
      parts << QStringLiteral("sample_rate=%1").arg(o.sample_rate);
    if (format_takes_bitrate(o.format))
      parts << QStringLiteral("bitrate=") + bitrate_key(o.bitrate);
    // A copy is the sound as it is: no loudness is applied to it.
    if (o.format != AudioFormat::Copy)
      parts << QStringLiteral("loudness=") + optional_number(o.loudness_lufs);
    if (o.keep_location)
      parts << QStringLiteral("location=1");
    // The track a player would choose, as before; another one is named.
    if (o.track)
      parts << QStringLiteral("track=%1").arg(*o.track);
    return parts.join(u';');
  }
  if (const MuteSpec *m = std::get_if<MuteSpec>(&spec))
    return QStringLiteral("mute;mode=") + mode_name(m->options.mode);
  if (const NormalizeSpec *n = std::get_if<NormalizeSpec>(&spec))
    return QStringLiteral("normalize;mode=%1;loudness=%2")
        .arg(mode_name(n->options.mode), number(n->options.loudness_lufs));
  const ReplaceOptions &o = std::get<ReplaceSpec>(spec).options;
  // The fade is made only where it is longer than nothing; how it fits the
  // video depends on the video, which the source's identity covers.
  QString key = QStringLiteral("replace;mode=%1;fade_out=%2;%3")
                    .arg(mode_name(o.mode), number(o.fade_out_sec > NO_FADE ? o.fade_out_sec : 0),
                         sound_key(o));
  // A result with the video's own tracks kept is another result; without,
  // the key is the one it always was.
  if (o.added_track.on)
    key +=
        QStringLiteral(";added_track;title=%1;language=%2")
            .arg(QString::fromLatin1(o.added_track.title.toUtf8().toHex()), o.added_track.language);
  return key;
}

QString job_fingerprint(const JobSpec &spec) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The second form of every job's result: the source's tags are kept.
  hash.addData(QByteArrayLiteral("avbatch-job:2\n"));
  hash.addData(shaping_options(spec).toUtf8() + '\n');
  add_file(hash, "source", source_of(spec));
  for (const MediaPath &audio : audios_of(spec))
    add_file(hash, "audio", audio);
  return QString::fromLatin1(hash.result().toHex());
}

} // namespace avbatch
