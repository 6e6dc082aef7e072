#pragma once

// Keeps a failed tool run from leaving a broken file under a name that looks
// like a result: the tool writes to a temporary name beside the output, and
// only a successful run moves it to the output's name.

#include "media_files/media_path.h"
#include "media_files/pending_files.h"

#include <memory>

namespace avbatch {

class OutputClaims;

class TempOutput {
public:
  // A fresh temporary name in the folder of `out_path`: its stem, a unique
  // marker and ".mp4" (the extension picks the container). `claims` is the
  // batch's, used if the output's name must be chosen again on commit.
  explicit TempOutput(const MediaPath &out_path, OutputClaims *claims = nullptr);
  // Removes the temporary file unless it was committed; never throws.
  ~TempOutput();
  TempOutput(const TempOutput &) = delete;
  TempOutput &operator=(const TempOutput &) = delete;

  const MediaPath &path() const { return temp_; }

  // Moves the temporary file to the output path and returns where it went.
  // When something has taken the output's name meanwhile (another program),
  // nothing is written over: the file goes to the next free numbered name.
  // Throws std::runtime_error naming the file when the move fails (the tool
  // wrote nothing, no permission).
  MediaPath commit();

private:
  MediaPath out_;
  MediaPath temp_;
  OutputClaims *claims_;
  std::unique_ptr<PendingFile> pending_; // removed if the program ends while the tool runs
  bool committed_ = false;
};

} // namespace avbatch
