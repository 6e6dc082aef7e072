#include "media_ops/finished_result.h"

#include "media_ops/clip/media_file.h"
#include "media_ops/output_mark.h"

#include <cmath>
#include <exception>
#include <optional>

namespace avbatch {

namespace {

bool close_to(const std::optional<double> &seconds, double wanted) {
  return seconds && std::abs(*seconds - wanted) <= FINISHED_LENGTH_TOLERANCE;
}

} // namespace

bool is_finished_result(const MediaPath &output, const MediaPath &source, ResultKind kind) {
  try {
    const clip::StreamLengths src = clip::measure_streams(source.qt_text());
    const std::optional<double> wanted =
        kind == ResultKind::ExtractedAudio ? src.sound : src.picture;
    if (!wanted)
      return false;
    const clip::StreamLengths out = clip::measure_streams(output.qt_text());
    switch (kind) {
    case ResultKind::Replacement:
      return close_to(out.picture, *wanted) && close_to(out.sound, *wanted);
    case ResultKind::SilentCopy:
      return close_to(out.picture, *wanted) && !out.sound;
    case ResultKind::ExtractedAudio:
      // Extraction marks what it writes with its video: a file of the same
      // length made from another video is not this one's result.
      return close_to(out.sound, *wanted) && !out.picture && carries_mark_of(output, source);
    }
  } catch (const std::exception &) {
    // A file that cannot be read as media is no finished result.
  }
  return false;
}

} // namespace avbatch
