#pragma once

// The sequence both video jobs follow (the silent copy and the audio
// replacement): skip when told to and the name is taken, make sure the name
// fits, make the folder, look at the picture, refuse in fidelity mode a
// picture MP4 cannot hold, let the job prepare, run the tool into a
// temporary output, commit it, and say what became of it. Each job supplies
// its look at the video, its preparation, its command and its texts.

#include "media_files/media_path.h"
#include "media_ops/clip/video_info.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/kept_tags.h"
#include "media_ops/temp_output.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace avbatch {

class VideoJob {
public:
  virtual ~VideoJob() = default;

  // Runs the job on `video_path`, writing to `planned`. Done: the done text
  // and the output's name. Failed, writing nothing: the failure text when
  // the tool hangs, ends with a non-zero status or leaves no usable video
  // (video_tool_failure), or at once in fidelity mode when the picture
  // cannot be copied into MP4 (the reason in Chinese as its error tail). Skipped:
  // skip_at_start's result for a target that skips. Throws std::runtime_error when the name is too
  // long, the folder cannot be made or the tool cannot be started, and
  // whatever the job's own steps throw.
  // With `keep_dates` the output takes the video's modification time.
  JobResult run(const MediaPath &video_path, const OutputTarget &planned, VideoMode mode,
                bool keep_dates = false);

protected:
  // The first words of the job's result texts, up to and with the "：".
  struct Texts {
    QString done_fidelity;
    QString done_compat;
    QString failed_fidelity;
    QString failed_compat;
  };
  virtual Texts texts() const = 0;

  // What the job learns of the video before anything is written: its
  // picture, and whatever else the job keeps for later.
  virtual clip::VideoInfo look_at(const MediaPath &video_path) = 0;

  // The job's own work before the tool runs, beside `output` (a failure
  // names it); a result ends the job there.
  virtual std::optional<JobResult> prepare(const MediaPath &video_path, const MediaPath &output,
                                           bool compat);

  // Whether the finished output must hold sound as well as a picture.
  virtual bool output_has_sound() const = 0;

  // The tool's argument vector writing to `out`; the file arguments already
  // as the tool is given them (tool_file_arg); what of the source's tags is
  // kept, as `kept` says.
  virtual QStringList command(const QString &tool, const QString &video, const QString &out,
                              bool compat, const QStringList &picture_args,
                              const KeptTags &kept) const = 0;

  // After a run of the tool that succeeded, before its output is committed.
  virtual void tool_succeeded(bool compat);
};

} // namespace avbatch
