/*
 * Carries one video from a planned target to a JobResult, calling the derived job's virtual steps
 * in a fixed order. What look_at returns feeds the fidelity refusal, the picture arguments and the
 * kept tags. The tool writes to the path of a TempOutput, and each return before temp.commit()
 * leaves the target name unused by this run.
 */
#include "media_ops/video_job.h"

#include "media_files/path_intake.h"
#include "media_ops/ffmpeg_tool.h"
#include "media_ops/kept_tags.h"
#include "media_ops/picture_adjust.h"
#include "media_ops/process_runner.h"
#include "media_ops/tool_outcome.h"
#include "media_ops/tool_texts.h"
#include "media_ops/written_length.h"

namespace avbatch {

// The default has no result to give, so run goes on to the tool.
std::optional<JobResult> VideoJob::prepare(const MediaPath &, const MediaPath &, bool) {
  return std::nullopt;
}

void VideoJob::tool_succeeded(bool) {}

JobResult VideoJob::run(const MediaPath &video_path, const OutputTarget &planned, VideoMode mode,
                        bool keep_dates) {
  OutputTarget target = planned;
  if (std::optional<JobResult> skipped = skip_at_start(video_path, target))
    return *skipped;
  // The name is checked before safe_mkdir, so one that is too long throws without leaving a new,
  // empty folder behind.
  ensure_name_fits(target.path);
  const MediaPath out_dir = target.path.parent();
  safe_mkdir(out_dir);
  const bool compat = mode == VideoMode::Compat;
  const Texts words = texts();
  const QString failure_line =
      (compat ? words.failed_compat : words.failed_fidelity) + video_path.name();

  const clip::VideoInfo picture = look_at(video_path);
  if (!compat)
    if (const std::optional<QString> refusal = fidelity_refusal(picture))
      return JobResult::failed(FailReason::PictureNotCopyable,
                               tool_failure_text(failure_line, *refusal), Advice::CompatMode);
  if (std::optional<JobResult> early = prepare(video_path, target.path, compat))
    return *early;

  const QString tool = ffmpeg_tool_path();
  TempOutput temp(target);
  const RunResult run =
      run_tool(command(tool, tool_file_arg(video_path), tool_file_arg(temp.path()), compat,
                       picture_adjust(picture, compat).args(), kept_tags_of(picture)),
               -1, temp.path().qt_text());
  if (const std::optional<QString> failure =
          video_tool_failure(run, temp, failure_line, output_has_sound()))
    return JobResult::failed(run.stalled ? FailReason::ToolHung : FailReason::ToolFailed, *failure,
                             compat_might_help(run, compat) ? Advice::CompatMode : Advice::None);
  // A tool that ended without an error can still have written too little, so the lengths are
  // measured while the file has its temporary name. A fault returns before tool_succeeded and
  // commit.
  if (const std::optional<QString> fault = written_length_fault(
          temp.path(), video_path,
          output_has_sound() ? WrittenStreams::PictureAndSound : WrittenStreams::Picture))
    return JobResult::failed(FailReason::OutputIncomplete, tool_failure_text(failure_line, *fault));
  tool_succeeded(compat);
  const std::optional<MediaPath> written = temp.commit();
  // The name can be taken while the tool runs, long after skip_at_start looked, so an empty commit
  // result is reported as a skip and not as a failure.
  if (!written)
    return JobResult::skipped(SkipReason::OutputTaken, skipped_taken_text(video_path, target.path));
  return JobResult::done(*written, (compat ? words.done_compat : words.done_fidelity) +
                                       written->name() +
                                       dated_like_source(*written, video_path, keep_dates));
}

} // namespace avbatch
