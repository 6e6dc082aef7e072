/*
 * Turns skip and failure reasons into fixed names for programs to read, with one overload for each
 * enum, chosen by the argument's type. The names are written out apart from the enumerators, so
 * renaming an enumerator leaves the output unchanged.
 */
#include "media_ops/job_result.h"

namespace avbatch {

QString reason_name(SkipReason why) {
  switch (why) {
  case SkipReason::None:
    return {};
  case SkipReason::NoAudioTrack:
    return QStringLiteral("no_audio_track");
  case SkipReason::BadDuration:
    return QStringLiteral("bad_duration");
  case SkipReason::OutputTaken:
    return QStringLiteral("output_taken");
  case SkipReason::Finished:
    return QStringLiteral("finished");
  case SkipReason::BeingMade:
    return QStringLiteral("being_made");
  }
  // The switch has no default, so compilers can warn when a new reason lacks a name; without one
  // it would end here as an empty string, just like None.
  return {};
}

// Error gives "error", a name of its own, so an unclassified failure still differs from None's
// empty string.
QString reason_name(FailReason why) {
  switch (why) {
  case FailReason::None:
    return {};
  case FailReason::ToolFailed:
    return QStringLiteral("tool_failed");
  case FailReason::ToolHung:
    return QStringLiteral("tool_hung");
  case FailReason::OutputIncomplete:
    return QStringLiteral("output_incomplete");
  case FailReason::PictureNotCopyable:
    return QStringLiteral("picture_not_copyable");
  case FailReason::SoundNotCopyable:
    return QStringLiteral("sound_not_copyable");
  case FailReason::BadBitrate:
    return QStringLiteral("bad_bitrate");
  case FailReason::NoFreeName:
    return QStringLiteral("no_free_name");
  case FailReason::SourceMissing:
    return QStringLiteral("source_missing");
  case FailReason::SourceChanged:
    return QStringLiteral("source_changed");
  case FailReason::Error:
    return QStringLiteral("error");
  }
  return {};
}

} // namespace avbatch
