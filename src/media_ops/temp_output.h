#pragma once

// Keeps an unfinished or failed output from standing under a name that looks
// like a result: the tool or the encoder writes to a short temporary name
// beside the output, and only a finished file is moved to the output's name,
// by a move that never writes over a file it was not told to replace.

#include "media_files/file_lock.h"
#include "media_files/media_path.h"
#include "media_files/output_claims.h"
#include "media_files/output_paths.h"
#include "media_files/pending_files.h"
#include "media_ops/finished_result.h"
#include "media_ops/job_result.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace avbatch {

// What a job does about a file that stands under its output's name when it
// starts, or appears there while it runs. The planner chooses it per job.
enum class ExistingOutput {
  // Never write over it: the finished file takes the next free numbered
  // name.
  NumberOn,
  // Replace it when it is the job's own finished result (the mark of
  // OutputTarget::fingerprint, result_mark.h); number on past anything else.
  ReplaceOwnResult,
  // Never write over it, and write nothing: the job is skipped. A share of
  // a batch spread over several machines plans so.
  Skip,
  // Write nothing when the job's finished result is already there, under
  // its name or a numbered name of it (OutputTarget::finished): the job is
  // skipped, and a batch run again after a crash or a power cut does only
  // what is missing. Without one the job goes on as
  // OutputTarget::finished->otherwise says.
  SkipFinished,
};

struct FinishedTarget;

// Where one job's output goes, decided when the batch was planned.
struct OutputTarget {
  MediaPath path;
  ExistingOutput if_exists = ExistingOutput::NumberOn;
  // The batch's names, so that a name taken on numbering on is never one
  // that another job of the batch was given. May be empty.
  std::shared_ptr<OutputClaims> claims = nullptr;
  // With ExistingOutput::SkipFinished: how the job's finished result is
  // looked for.
  std::shared_ptr<const FinishedTarget> finished = nullptr;
  // The job's fingerprint (job_fingerprint.h), set when the job starts: the
  // finished output is sealed with it (result_mark.h), and only a file
  // sealed with it counts as the job's own. Empty: nothing is sealed and
  // nothing counts as the job's own.
  QString fingerprint = {};
  // With ExistingOutput::SkipFinished, once the job has started: its claim
  // on the name it wanted (skip_at_start), held until the job ends.
  std::shared_ptr<HeldClaim> claim = nullptr;
};

// How a job with ExistingOutput::SkipFinished looks for its finished result,
// and what it does about a file under its name when it finds none.
struct FinishedTarget {
  FinishedSearch search;
  ExistingOutput otherwise = ExistingOutput::NumberOn;
  std::shared_ptr<FinishedLookup> lookup; // shared by the jobs of the batch
};

// A temporary file of one job, made when the object is: an empty file
// under the first name from `next_name` under which nothing stands, created
// exclusively (see create_new_file), held under its lock (FileLock) and
// registered as pending (removed if the program ends while it is written).
// The first time the program makes one in a folder, it removes the
// temporaries there that no running program holds (sweep_stale_temporaries).
// A file that outlives the object (the replacement's audio, kept after a
// failure) stays locked until the program ends. When the folder takes no new file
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
  std::optional<FileLock> lock_;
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

  // Seals the finished temporary file with the target's fingerprint (when
  // it has one), moves it into place and returns where it went,
  // or nothing when the target was taken and its policy is Skip (the
  // temporary file is then removed). Throws std::runtime_error naming the
  // output file when the temporary file is missing or empty (the tool wrote
  // nothing) or the move fails.
  std::optional<MediaPath> commit();

private:
  // With ExistingOutput::ReplaceOwnResult and the job's own finished result
  // under the target's name: moves the file over it and gives true.
  bool replaces_own_result();

  OutputTarget target_;
  NewTempFile file_;
  const MediaPath &temp_ = file_.path();
  bool committed_ = false;
};

// Whether the job of `source` is skipped before it does anything, and how:
// with ExistingOutput::Skip and something under the name, skipped_taken_text;
// with ExistingOutput::SkipFinished, when another run holds the claim on the
// name it wanted, skipped_being_made_text (the claim is taken into
// `target.claim` otherwise), and when its finished result is found,
// skipped_finished_text naming that file. Otherwise nothing, and `target`
// holds the policy the job goes on with (SkipFinished's `otherwise`, which
// may skip too). Reads files: for worker threads.
std::optional<JobResult> skip_at_start(const MediaPath &source, OutputTarget &target);

// Throws std::runtime_error with a Chinese message when the name of `p` is
// longer than file systems take (255 bytes of UTF-8; 255 UTF-16 units on
// Windows), before the job spends any work on a file it could not write.
void ensure_name_fits(const MediaPath &p);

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
