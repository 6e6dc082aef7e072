/*
 * Starts a planned job of whichever kind the variant holds, and gives access to the fields the
 * kinds share. run works on its own copy of the spec, completes that copy's target and then visits
 * it. source_of and target_of return references into the caller's spec, which must outlive them.
 */
#include "media_ops/job_spec.h"

#include "media_ops/extract_audio.h"
#include "media_ops/job_fingerprint.h"
#include "media_ops/mute_video.h"
#include "media_ops/normalize_video.h"
#include "media_ops/replace_audio.h"

namespace avbatch {

namespace {

// Joins one lambda per job kind into a single visitor. None of those in run is generic, so a kind
// added to JobSpec without its own lambda fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

} // namespace

JobResult run(const JobSpec &given) {
  JobSpec spec = given;
  OutputTarget &target = target_of(spec);
  // Done before the visit, because the job functions receive the target as it stands then; a
  // fingerprint already present is kept.
  if (target.fingerprint.isEmpty())
    target.fingerprint = job_fingerprint(spec);
  return std::visit(
      Overloaded{
          [](const ExtractSpec &s) { return extract_audio_one(s.source, s.target, s.options); },
          [](const MuteSpec &s) { return mute_video_one(s.source, s.target, s.options); },
          [](const ReplaceSpec &s) {
            return replace_audio_one(s.source, s.audios, s.target, s.options);
          },
          [](const NormalizeSpec &s) { return normalize_video_one(s.source, s.target, s.options); },
      },
      spec);
}

const MediaPath &source_of(const JobSpec &spec) {
  return std::visit([](const auto &s) -> const MediaPath & { return s.source; }, spec);
}

const OutputTarget &target_of(const JobSpec &spec) {
  return std::visit([](const auto &s) -> const OutputTarget & { return s.target; }, spec);
}

OutputTarget &target_of(JobSpec &spec) {
  return std::visit([](auto &s) -> OutputTarget & { return s.target; }, spec);
}

QList<MediaPath> audios_of(const JobSpec &spec) {
  if (const ReplaceSpec *r = std::get_if<ReplaceSpec>(&spec))
    return r->audios;
  return {};
}

} // namespace avbatch
