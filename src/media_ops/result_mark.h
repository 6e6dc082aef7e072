#pragma once

// Every file a job writes carries a mark: the job's
// fingerprint (job_fingerprint.h) and a BLAKE2b-256 digest of every byte before
// the mark. A later run knows its own finished result by both: the
// fingerprint says the file was made from these sources with these
// settings, the digest that not one byte changed since. A file that was
// edited, trimmed, re-encoded, cut off or written by another program, even
// one that copied the mark along, fails the digest and is somebody else's.
//
// The mark is a part of the file's own format that players pass over: an
// MP4 "uuid" box after the last box, a RIFF chunk after the last chunk of a
// WAV file, and in an MP3 an ID3 TXXX frame "AVBATCH" (in a FLAC file a
// Vorbis comment "AVBATCH") that the encoder writes with the digest's place
// held by "0"s, filled in once the file is complete (the digest is then that
// of the file with those "0"s). It holds hexadecimal digits only: nothing in
// it names a file or a folder. The other forms an extraction may write
// (.opus, .ogg, .ac3, .eac3, .mka) carry no mark: an Ogg page's checksum
// would have to be made again, and the raw streams have no place for one.
// A file without a mark is never taken for a job's own result.

#include "media_files/media_path.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace avbatch {

// What the end of a file says of it.
struct ResultMark {
  QString fingerprint; // 64 lower-case hexadecimal digits
  // Whether the digest in the mark is that of the bytes before it.
  bool intact = false;
};

// The tags an encoder writes into `file` (by its extension) for
// seal_result to fill in: for an MP3 or a FLAC file the mark with the
// digest's place held;
// none for the forms whose mark is appended.
QList<std::pair<QString, QString>> mark_tags(const MediaPath &file, const QString &fingerprint);

// Appends the mark of `fingerprint` (64 lower-case hexadecimal digits) to
// the finished file at `file`, whose extension says its format (.mp4,
// .m4a, .mov, .wav; letter case aside), or fills in an MP3's or a FLAC
// file's mark_tags.
// Reads the whole file once. False, and the file complete as it was, when
// it is of another format, of a form the mark cannot follow (a WAV whose
// RIFF size does not match the file, or one too large for RIFF; an MP3 or
// FLAC file without mark_tags of this fingerprint), or cannot be read or
// written.
bool seal_result(const MediaPath &file, const QString &fingerprint);

// The mark at the end of the regular file (not a link, pipe or device) at
// `file`, or nothing when there is none. With `check_digest` the whole file
// is read to tell whether it is intact; without, only its end is, and
// `intact` is false.
std::optional<ResultMark> read_result_mark(const MediaPath &file, bool check_digest);

// Whether the file at `file` is the finished result of the job whose
// fingerprint is `fingerprint`: it carries that fingerprint's mark and is
// unchanged since it was sealed. Reads the whole file only when the
// fingerprint matches.
bool is_finished_result(const MediaPath &file, const QString &fingerprint);

} // namespace avbatch
