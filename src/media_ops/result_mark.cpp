#include "media_ops/result_mark.h"

#include "media_files/output_claims.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace avbatch {

namespace {

// The mark's text: "avbatch-result:1:", the fingerprint, ":", the digest.
constexpr QLatin1StringView MARK_PREFIX("avbatch-result:1:");
constexpr qsizetype HEX_DIGITS = 64;
constexpr qsizetype MARK_TEXT_BYTES = 17 + HEX_DIGITS + 1 + HEX_DIGITS;

// Where the mark stands: appended (an MP4 box, a RIFF chunk), or in a field
// of the file's tags that the encoder writes with the digest's place held
// (an MP3's ID3v2 tag, a FLAC file's Vorbis comment).
enum class Form { Mp4Box, Id3Field, FlacComment, RiffChunk };

bool is_field(Form form) {
  return form == Form::Id3Field || form == Form::FlacComment;
}

std::optional<Form> form_of(const MediaPath &file) {
  const QString ext = file.extension().toLower();
  if (ext == u".mp4" || ext == u".m4a" || ext == u".mov")
    return Form::Mp4Box;
  if (ext == u".mp3")
    return Form::Id3Field;
  if (ext == u".wav")
    return Form::RiffChunk;
  if (ext == u".flac")
    return Form::FlacComment;
  return std::nullopt;
}

// The box's user type, which tells this box from anybody else's "uuid" box.
constexpr std::array<unsigned char, 16> BOX_UUID = {0x5f, 0x3c, 0x9a, 0x2e, 0x7d, 0x41, 0x4b, 0x8e,
                                                    0xa0, 0xc6, 0x1e, 0x9d, 0x2b, 0x7f, 0x4a, 0x53};
constexpr qint64 ID3_HEADER_BYTES = 10;
// An ID3v2 tag larger than this is not searched for the mark: the encoder
// writes a small one.
constexpr qint64 ID3_SEARCHED_BYTES = 1 << 20;
constexpr qsizetype BOX_HEADER_BYTES = 4 + 4 + 16;
constexpr qsizetype CHUNK_HEADER_BYTES = 4 + 4;
constexpr char CHUNK_ID[] = "avbm";
constexpr qint64 RIFF_HEADER_BYTES = 12;

qsizetype tail_bytes(Form form) {
  switch (form) {
  case Form::Mp4Box:
    return BOX_HEADER_BYTES + MARK_TEXT_BYTES;
  case Form::Id3Field:
  case Form::FlacComment:
    return 0;
  case Form::RiffChunk:
    return CHUNK_HEADER_BYTES + MARK_TEXT_BYTES;
  }
  return 0;
}

QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray be32(quint32 v) {
  QByteArray b(4, '\0');
  qToBigEndian(v, b.data());
  return b;
}

// The mark as it stands at the end of a file of `form`.
QByteArray tail_of(Form form, const QByteArray &text) {
  QByteArray out;
  switch (form) {
  case Form::Mp4Box:
    out = be32(quint32(tail_bytes(form))) + "uuid" +
          QByteArray(reinterpret_cast<const char *>(BOX_UUID.data()), BOX_UUID.size()) + text;
    break;
  case Form::Id3Field:
  case Form::FlacComment:
    out = text;
    break;
  case Form::RiffChunk:
    out = QByteArray(CHUNK_ID, 4) + le32(quint32(text.size())) + text;
    break;
  }
  return out;
}

bool lower_hex(QByteArrayView text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The BLAKE2b-256 digest of the first `length` bytes of `file`, as hexadecimal digits,
// read with the HEX_DIGITS bytes at `blank_at` (when not negative) taken as
// "0" digits; nothing when they cannot all be read.
std::optional<QByteArray> digest_of(QFile &file, qint64 length, qint64 blank_at = -1) {
  if (!file.seek(0))
    return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  qint64 done = 0;
  while (done < length) {
    const qint64 got = file.read(buffer.data(), std::min<qint64>(length - done, buffer.size()));
    if (got <= 0)
      return std::nullopt;
    if (blank_at >= 0) {
      const qint64 from = std::max(blank_at, done);
      const qint64 to = std::min(blank_at + HEX_DIGITS, done + got);
      if (from < to)
        std::fill(buffer.begin() + (from - done), buffer.begin() + (to - done), '0');
    }
    hash.addData(QByteArrayView(buffer.constData(), got));
    done += got;
  }
  return hash.result().toHex();
}

// Whether `file`, `size` bytes long, begins as a WAV file whose RIFF size
// covers exactly those bytes.
bool riff_header_fits(QFile &file, qint64 size) {
  if (size < RIFF_HEADER_BYTES || !file.seek(0))
    return false;
  const QByteArray head = file.read(RIFF_HEADER_BYTES);
  return head.size() == RIFF_HEADER_BYTES && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE" &&
         qFromLittleEndian<quint32>(head.constData() + 4) == quint64(size - 8);
}

bool set_riff_size(QFile &file, qint64 size) {
  return file.seek(4) && file.write(le32(quint32(size - 8))) == 4;
}

// The ID3v2 tag at the start of an MP3 file, as far as it is searched.
QByteArray id3_tag(QFile &file) {
  if (!file.seek(0))
    return {};
  const QByteArray header = file.read(ID3_HEADER_BYTES);
  if (header.size() != ID3_HEADER_BYTES || !header.startsWith("ID3"))
    return {};
  // Four bytes of seven bits each.
  qint64 size = 0;
  for (int i = 6; i < 10; ++i)
    size = (size << 7) | (quint8(header.at(i)) & 0x7f);
  return header + file.read(std::min(size, ID3_SEARCHED_BYTES));
}

// The metadata blocks at the start of a FLAC file ("fLaC" and every block
// up to the one flagged last), as far as they are searched. FLAC's blocks
// carry no checksum: a field in them can be filled in afterwards.
QByteArray flac_metadata(QFile &file) {
  if (!file.seek(0))
    return {};
  QByteArray blocks = file.read(4);
  if (blocks != "fLaC")
    return {};
  constexpr qint64 block_header_bytes = 4;
  for (;;) {
    const QByteArray header = file.read(block_header_bytes);
    if (header.size() != block_header_bytes)
      return {};
    const qint64 length = (qint64(quint8(header.at(1))) << 16) |
                          (qint64(quint8(header.at(2))) << 8) | quint8(header.at(3));
    if (blocks.size() + block_header_bytes + length > ID3_SEARCHED_BYTES)
      return blocks;
    const QByteArray body = file.read(length);
    if (body.size() != length)
      return {};
    blocks += header + body;
    if (quint8(header.at(0)) & 0x80)
      return blocks;
  }
}

// Where the mark's text stands in a file of `form` that is `size` bytes
// long, or nothing when it has none: at the end, or for an MP3 and a FLAC
// file once (and only once) in its tags.
std::optional<qint64> text_at(QFile &file, Form form, qint64 size) {
  if (!is_field(form)) {
    const qsizetype tail_size = tail_bytes(form);
    if (size < tail_size || !file.seek(size - tail_size))
      return std::nullopt;
    const QByteArray tail = file.read(tail_size);
    if (tail.size() != tail_size || tail != tail_of(form, tail.right(MARK_TEXT_BYTES)))
      return std::nullopt;
    return size - MARK_TEXT_BYTES;
  }
  const QByteArray tag = form == Form::Id3Field ? id3_tag(file) : flac_metadata(file);
  const qsizetype at = tag.indexOf(MARK_PREFIX.data());
  if (at < 0 || tag.indexOf(MARK_PREFIX.data(), at + 1) >= 0 || at + MARK_TEXT_BYTES > tag.size())
    return std::nullopt;
  return at;
}

// The fingerprint and digest of a mark's text; nothing when it is no mark.
std::optional<std::pair<QByteArray, QByteArray>> parse_text(const QByteArray &text) {
  const QByteArray fp = text.mid(MARK_PREFIX.size(), HEX_DIGITS);
  const QByteArray digest = text.right(HEX_DIGITS);
  if (text.size() != MARK_TEXT_BYTES || !text.startsWith(MARK_PREFIX.data()) ||
      text.at(MARK_PREFIX.size() + HEX_DIGITS) != ':' || !lower_hex(fp) || !lower_hex(digest))
    return std::nullopt;
  return std::pair{fp, digest};
}

// The mark's text before its digest is known: the digest's place holds "0"s.
QByteArray unfilled_text(const QByteArray &fingerprint) {
  return QByteArray(MARK_PREFIX.data()) + fingerprint + ':' + QByteArray(HEX_DIGITS, '0');
}

// An MP3's or a FLAC file's mark: the field the encoder wrote (mark_tags)
// filled in with the digest of the whole file as it stands, the field's
// digits as "0"s.
bool fill_field(QFile &file, Form form, const QByteArray &fp, qint64 size) {
  const std::optional<qint64> at = text_at(file, form, size);
  if (!at || !file.seek(*at) || file.read(MARK_TEXT_BYTES) != unfilled_text(fp))
    return false;
  const qint64 digest_at = *at + MARK_TEXT_BYTES - HEX_DIGITS;
  const std::optional<QByteArray> digest = digest_of(file, size);
  return digest && file.seek(digest_at) && file.write(*digest) == HEX_DIGITS && file.flush();
}

} // namespace

QList<std::pair<QString, QString>> mark_tags(const MediaPath &file, const QString &fingerprint) {
  const std::optional<Form> form = form_of(file);
  if (!form || !is_field(*form))
    return {};
  return {{QStringLiteral("AVBATCH"), QString::fromLatin1(unfilled_text(fingerprint.toLatin1()))}};
}

bool seal_result(const MediaPath &path, const QString &fingerprint) {
  const std::optional<Form> form = form_of(path);
  const QByteArray fp = fingerprint.toLatin1();
  if (!form || fp.size() != HEX_DIGITS || !lower_hex(fp) || !regular_file_at(path))
    return false;
  QFile file(path.qt_text());
  if (!file.open(QIODevice::ReadWrite))
    return false;
  const qint64 size = file.size();
  if (is_field(*form))
    return fill_field(file, *form, fp, size);
  const qint64 sealed_size = size + tail_bytes(*form);
  if (*form == Form::RiffChunk) {
    if (!riff_header_fits(file, size) || sealed_size - 8 > qint64(UINT32_MAX))
      return false;
    if (!set_riff_size(file, sealed_size)) {
      set_riff_size(file, size);
      return false;
    }
  }
  const std::optional<QByteArray> digest = digest_of(file, size);
  const QByteArray tail =
      tail_of(*form, QByteArray(MARK_PREFIX.data()) + fp + ':' + digest.value_or(QByteArray()));
  if (digest && file.seek(size) && file.write(tail) == tail.size() && file.flush())
    return true;
  // A full disk: the file goes back to what it was, complete and unmarked.
  file.resize(size);
  if (*form == Form::RiffChunk)
    set_riff_size(file, size);
  return false;
}

std::optional<ResultMark> read_result_mark(const MediaPath &path, bool check_digest) {
  const std::optional<Form> form = form_of(path);
  if (!form || !regular_file_at(path))
    return std::nullopt;
  QFile file(path.qt_text());
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const qint64 size = file.size();
  const std::optional<qint64> at = text_at(file, *form, size);
  if (!at || !file.seek(*at))
    return std::nullopt;
  const auto parsed = parse_text(file.read(MARK_TEXT_BYTES));
  if (!parsed)
    return std::nullopt;
  ResultMark mark{QString::fromLatin1(parsed->first), false};
  if (check_digest) {
    // What was hashed: the bytes before an appended mark, or the whole file
    // with the field's digits as they stood before the digest was known.
    const std::optional<QByteArray> digest =
        is_field(*form) ? digest_of(file, size, *at + MARK_TEXT_BYTES - HEX_DIGITS)
                        : digest_of(file, size - tail_bytes(*form));
    mark.intact = digest == parsed->second;
  }
  return mark;
}

bool is_finished_result(const MediaPath &file, const QString &fingerprint) {
  const std::optional<ResultMark> quick = read_result_mark(file, false);
  if (!quick || quick->fingerprint != fingerprint)
    return false;
  const std::optional<ResultMark> full = read_result_mark(file, true);
  return full && full->fingerprint == fingerprint && full->intact;
}

} // namespace avbatch
