#pragma once

// The silent-video job: an MP4 copy of one video without any audio, made by
// one run of the ffmpeg program.

#include "media_files/media_path.h"
#include "media_ops/temp_output.h"

#include <QString>
#include <QStringList>

namespace avbatch {

// The ffmpeg command for a silent copy of `video` written to `out`, the
// input read as media only (tool_input_args): the video stream copied
// unchanged, or with `compat` re-encoded to H.264
// (libx264, preset medium, CRF 18, yuv420p); no audio; index at the front.
// `picture_args` (see PictureAdjust) follow the video codec's options.
QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat, const QStringList &picture_args = {});

// Makes the silent copy of `video_path` in `out_dir` (created when missing),
// named by build_out_video_path with "_mute" and ".mp4", and returns the
// result text: "静音完成（…）：<output name>", or on a non-zero exit status of
// the tool "静音失败（…）：<video name>", the error tail and, in fidelity mode,
// the advice line. In fidelity mode a picture that MP4 cannot hold as it is
// fails at once with that failure text, the reason in Chinese as its error
// tail, and nothing is written. The tool writes to a temporary name that becomes the
// output only on success, so a failed run leaves no output file. `mode`:
// "compat" (or any text that begins so, letter case aside) re-encodes, any
// other copies. With `claims`, the output name is claimed in the batch's
// claims. Throws std::runtime_error when the folder cannot be made, no name
// can be found or the tool cannot be started.
QString mute_video_one(const MediaPath &video_path, const MediaPath &out_dir,
                       const QString &mode = QStringLiteral("fidelity"),
                       OutputClaims *claims = nullptr);

// The same job with its output decided when the batch was planned (see
// extract_audio_one with a target).
QString mute_video_one(const MediaPath &video_path, const OutputTarget &target,
                       const QString &mode);

} // namespace avbatch
