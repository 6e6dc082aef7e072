#pragma once

// Whether a file under an output's name is a finished result of a job, so
// that a batch run again after a crash or a power cut can leave it be.

#include "media_files/media_path.h"

namespace avbatch {

// What a job writes, and so what its finished result holds.
enum class ResultKind {
  Replacement,    // a picture and a sound, as long as the source's picture
  SilentCopy,     // a picture alone, as long as the source's picture
  ExtractedAudio, // a sound alone, as long as the source's sound, carrying the source's mark
};

// How far a finished result's length may be from the source's: the
// containers round, and the encoders pad their last frame.
inline constexpr double FINISHED_LENGTH_TOLERANCE = 0.5;

// Whether `output` opens as media with the streams a result of `kind` has
// and nothing else of picture or sound, each as long as the source's (within
// the tolerance), measured from what the data holds: a file cut off by a
// kill or a power cut, even one whose header states the full length, does
// not pass. An extracted file must also carry the mark of `source`
// (output_mark.h). False when either file cannot be read or the source has
// no stream of the length asked for.
bool is_finished_result(const MediaPath &output, const MediaPath &source, ResultKind kind);

} // namespace avbatch
