#pragma once

// Keeps an unfinished or failed output from standing under a name that looks
// like a result: the tool or the encoder writes to a short temporary name
// beside the output, and only a finished file is moved to the output's name,
// by a move that never writes over a file it was not told to replace.

#include "media_files/media_path.h"
#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files/pending_files.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace avbatch {

// What the final move does when something already stands at the output's
// name (or appeared there while the job ran).
enum class OnTaken {
  Replace,  // replace the job's own earlier result (see OutputTarget::own_result); number on
            // past anything else
  NumberOn, // never write over it: take the next free numbered name
  Keep,     // never write over it and write nothing: the job is skipped
};

// Where one job's output goes, decided when the batch was planned.
struct OutputTarget {
  MediaPath path;
  OnTaken on_taken = OnTaken::NumberOn;
  // The batch's names, so that a name taken on numbering on is never one
  // that another job of the batch was given. May be empty.
  std::shared_ptr<OutputClaims> claims;
  // With OnTaken::Replace: whether the file standing under the name is the
  // job's own earlier result, which it may replace. Asked again just before
  // the final move. Without it nothing counts as the job's own.
  ReplaceableTest own_result;
};

// A temporary file of one job, made when the object is: an empty file
// under the first name from `next_name` under which nothing stands, created
// exclusively (see create_new_file) and registered as pending (removed if
// the program ends while it is written). When the folder takes no new file
// at all (no permission, no space) the name is kept uncreated: the tool or
// encoder that writes it then fails with its own reason. Throws
// std::runtime_error when a thousand fresh names in a row are all taken.
// The file is removed with the object when it is still empty: a job that
// failed before writing it leaves nothing behind.
class NewTempFile {
public:
  explicit NewTempFile(const std::function<MediaPath()> &next_name);
  ~NewTempFile();
  NewTempFile(const NewTempFile &) = delete;
  NewTempFile &operator=(const NewTempFile &) = delete;

  const MediaPath &path() const { return path_; }

private:
  MediaPath path_;
  std::unique_ptr<PendingFile> pending_;
};

class TempOutput {
public:
  // A new empty file in the folder of the target (see NewTempFile):
  // ".avbatch-", random hex and the target's extension (which picks the
  // container).
  explicit TempOutput(OutputTarget target);
  // Removes the temporary file unless it was committed; never throws.
  ~TempOutput();
  TempOutput(const TempOutput &) = delete;
  TempOutput &operator=(const TempOutput &) = delete;

  const MediaPath &path() const { return temp_; }
  // The output's name the file is meant to take.
  const MediaPath &target() const { return target_.path; }

  // Moves the finished temporary file into place and returns where it went,
  // or nothing when the target was taken and OnTaken::Keep holds (the
  // temporary file is then removed). Throws std::runtime_error naming the
  // output file when the temporary file is missing or empty (the tool wrote
  // nothing) or the move fails.
  std::optional<MediaPath> commit();

private:
  // With OnTaken::Replace and the job's own earlier result under the
  // target's name: moves the file over it and gives true.
  bool replaces_own_result();

  OutputTarget target_;
  NewTempFile file_;
  const MediaPath &temp_ = file_.path();
  bool committed_ = false;
};

// Something stands under that name, a dangling link too.
bool output_name_taken(const MediaPath &p);

// Throws std::runtime_error with a Chinese message when the name of `p` is
// longer than file systems take (255 bytes of UTF-8; 255 UTF-16 units on
// Windows), before the job spends any work on a file it could not write.
void ensure_name_fits(const MediaPath &p);

// The target of a job run on its own with a name it chose itself: numbered
// on when taken, against `claims` when given (the caller keeps them alive
// for the job's whole run).
OutputTarget borrowed_target(const MediaPath &path, OutputClaims *claims);

// A file path as the ffmpeg program is given it: absolute, so that a name
// beginning with "-" or holding "proto:" is never read as an option or a
// protocol.
QString tool_file_arg(const MediaPath &p);

// The ffmpeg program's options for one input file, `file` as tool_file_arg
// gives it: read through the local file protocol only and by the demuxers
// of the accepted extensions only (see media_demuxers), so that a playlist
// or script under a media name is refused instead of followed; then "-i"
// and the file.
QStringList tool_input_args(const QString &file);

} // namespace avbatch
