#pragma once

// The silent-video job: an MP4 copy of one video without any audio, made by
// one run of the ffmpeg program.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/temp_output.h"

#include <QString>
#include <QStringList>

namespace avbatch {

// The ffmpeg command for a silent copy of `video` written to `out`: the
// video stream copied unchanged, or with `compat` re-encoded to H.264
// (libx264, preset medium, CRF 18, yuv420p); no audio; index at the front.
// `picture_args` (see PictureAdjust) follow the video codec's options.
QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat, const QStringList &picture_args = {});

// Makes the silent copy of `video_path` at `target` (its folder created when
// missing). Done: "静音完成（…）：<output name>". Failed, on a non-zero exit
// status of the tool: "静音失败（…）：<video name>", the error tail and, in
// fidelity mode, the advice line; in fidelity mode a picture that MP4 cannot
// hold as it is fails at once with that failure text, the reason in Chinese
// as its error tail, and nothing is written. Skipped: skipped_taken_text()
// when OnTaken::Keep holds and the name is taken. The tool writes to a
// temporary name that becomes the output only on success, so a failed run
// leaves no output file. Throws std::runtime_error when the folder cannot be
// made or the tool cannot be started.
JobResult mute_video_one(const MediaPath &video_path, const OutputTarget &target,
                         const MuteOptions &options);

} // namespace avbatch
