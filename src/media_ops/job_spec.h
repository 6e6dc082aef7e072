#pragma once

// A planned job as a value: what it reads, where it writes and with which
// options. The planner makes them, one function runs them, the preview
// describes them and the plan file writes them out; nothing works out again
// what a spec already says.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/temp_output.h"

#include <QList>

#include <variant>

namespace avbatch {

// The audio track of one video to an audio file.
struct ExtractSpec {
  MediaPath source;
  OutputTarget target;
  ExtractOptions options;
};

// A copy of one video without sound.
struct MuteSpec {
  MediaPath source;
  OutputTarget target;
  MuteOptions options;
};

// One video with the sound of its audio files, in their order.
struct ReplaceSpec {
  MediaPath source;
  QList<MediaPath> audios;
  OutputTarget target;
  ReplaceOptions options;
};

// One video with every sound brought to one loudness.
struct NormalizeSpec {
  MediaPath source;
  OutputTarget target;
  NormalizeOptions options;
};

using JobSpec = std::variant<ExtractSpec, MuteSpec, ReplaceSpec, NormalizeSpec>;

// Runs the job the spec describes (extract_audio_one, mute_video_one,
// replace_audio_one) and returns its result, or throws as they do. A target
// without a fingerprint gets the spec's (job_fingerprint), read from the
// files as the job starts.
JobResult run(const JobSpec &spec);

const MediaPath &source_of(const JobSpec &spec);
const OutputTarget &target_of(const JobSpec &spec);
OutputTarget &target_of(JobSpec &spec);
// The replacement's audio files; empty for the other jobs.
QList<MediaPath> audios_of(const JobSpec &spec);

} // namespace avbatch
