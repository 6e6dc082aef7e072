#pragma once

// What a job hands back when it has run: whether it did its work, the file
// it wrote and the entry the log shows for it. Whoever runs the job reads
// these fields; nobody reads the log text again to learn them. The log
// text names no control of any front end: what the user may do about a
// failure is its `advice`, which each front end says in its own words.

#include "media_files/media_path.h"
#include "media_ops/clip/loudness.h"

#include <QString>

#include <optional>

namespace avbatch {

enum class JobOutcome {
  Done,    // the output was written
  Skipped, // nothing to do, or the name was taken: nothing written, no fault
  Failed,  // the job could not do its work
};

// Why a job wrote nothing without a fault.
enum class SkipReason {
  None,
  NoAudioTrack, // extraction: the video has no sound
  BadDuration,  // replacement: the video states no length above 0
  OutputTaken,  // the planned name was taken and the job was not to number on
  Finished,     // its own finished result is already there
  BeingMade,    // another run is making its output at this moment
};

// Why a job could not do its work.
enum class FailReason {
  None,
  ToolFailed,         // the ffmpeg program failed or left no usable output
  ToolHung,           // the ffmpeg program was killed as hung
  OutputIncomplete,   // what was written lacks a stream or falls short of the source's length
  PictureNotCopyable, // fidelity mode: MP4 cannot hold the picture as it is
  SoundNotCopyable,   // an extraction as it is: no container we write holds the codec
  BadBitrate,         // the bitrate setting is not one the encoder takes
  NoFreeName,         // the output folder has no free name left for it
  SourceMissing,      // a planned source is no longer there
  SourceChanged,      // a planned source no longer holds what was planned
  Error,              // anything else: the message says what
};

// What the user may do about a failure, in each front end's own words.
enum class Advice {
  None,
  CompatMode,  // re-encode the picture (the compat video mode)
  BitrateForm, // give the bitrate in the encoder's form (128k, 192k, 320k)
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Done;
  // The file the job wrote (Done only): the planned output, or the name it
  // numbered on to when a file appeared under that one while it ran.
  std::optional<MediaPath> written;
  // The job's entry in the log as the user reads it; may span several lines.
  QString log_text;
  // The loudness measured in the written file, when the job brought it to a
  // loudness and was asked to measure it.
  std::optional<clip::Loudness> loudness;
  // The same measured in the source before the job, where the job measures
  // it (the loudness job, when asked to measure).
  std::optional<clip::Loudness> loudness_before;
  // Skipped only: the job's finished result, found already there, that it
  // left as it was (ExistingOutput::SkipFinished).
  std::optional<MediaPath> finished_before = std::nullopt;
  SkipReason skip_reason = SkipReason::None;
  FailReason fail_reason = FailReason::None;
  // Said after the log text, in the words of the front end that shows it.
  Advice advice = Advice::None;

  static JobResult done(const MediaPath &written, const QString &log_text) {
    JobResult r;
    r.written = written;
    r.log_text = log_text;
    return r;
  }
  static JobResult skipped(SkipReason why, const QString &log_text) {
    JobResult r;
    r.outcome = JobOutcome::Skipped;
    r.skip_reason = why;
    r.log_text = log_text;
    return r;
  }
  static JobResult skipped_finished(const MediaPath &finished, const QString &log_text) {
    JobResult r = skipped(SkipReason::Finished, log_text);
    r.finished_before = finished;
    return r;
  }
  static JobResult failed(FailReason why, const QString &log_text, Advice advice = Advice::None) {
    JobResult r;
    r.outcome = JobOutcome::Failed;
    r.fail_reason = why;
    r.log_text = log_text;
    r.advice = advice;
    return r;
  }
};

// A short stable English name of each reason, for machine-readable output
// ("no_audio_track", "tool_failed", ...); empty for None.
QString reason_name(SkipReason why);
QString reason_name(FailReason why);

} // namespace avbatch
