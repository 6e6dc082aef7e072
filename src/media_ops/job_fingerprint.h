#pragma once

// What a job's output is made from, as a hash: the content of what it reads
// and every option that shapes what it writes. Two jobs with one
// fingerprint make the same file; a changed source, another audio file or
// another setting gives another fingerprint. Nothing in it tells a path or a
// name, so it may travel with the output.

#include "media_files/media_path.h"
#include "media_ops/job_spec.h"

#include <QString>

#include <optional>

namespace avbatch {

// A file told apart by its content, wherever it lies: its size in bytes and
// a SHA-256 hash of its first and last mebibyte (the whole file when it is
// smaller). A moved folder or another machine's mount point gives the same
// identity; a recording that later takes the same name, or a loop
// recorder's file of the same size with new content, gives another.
struct SourceIdentity {
  qint64 size = 0;
  QString digest; // 64 lower-case hexadecimal digits
  // "<size>:<digest>", the form plan files keep.
  QString text() const;
  static std::optional<SourceIdentity> from_text(const QString &text);
  bool operator==(const SourceIdentity &) const = default;
};

// How much of each end of a file its identity reads.
inline constexpr qint64 IDENTITY_END_BYTES = 1 << 20;

// The identity of the regular file at `path` (links followed); nothing when
// there is none or it cannot be read. Reads at most two mebibytes, every
// time: a file's size and dates do not prove that its content is unchanged
// (a camera without a clock writes every file with one date).
std::optional<SourceIdentity> source_identity(const MediaPath &path);

// The options of `spec` that shape its output, in one canonical line:
// equal options give equal text, and settings that cannot change the file
// (a bitrate for WAV, the own sound's gain when it is not kept) are left out.
QString shaping_options(const JobSpec &spec);

// The job's fingerprint: 64 lower-case hexadecimal digits of a SHA-256 hash
// over the kind of job, shaping_options() and the identities of its source
// and audio files, in order (a file that cannot be read counts as missing).
// Reads the files: for worker threads when there are many.
QString job_fingerprint(const JobSpec &spec);

} // namespace avbatch
