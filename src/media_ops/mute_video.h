#pragma once

// The silent-video job: an MP4 copy of one video without any audio, made by
// one run of the ffmpeg program.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/kept_tags.h"
#include "media_ops/temp_output.h"

#include <QString>
#include <QStringList>

namespace avbatch {

// The ffmpeg command for a silent copy of `video` written to `out`, the
// input read as media only (tool_input_args): the video stream copied
// unchanged, or with `compat` re-encoded to H.264
// (libx264, preset medium, CRF 18, yuv420p); no audio; the source's tags and
// chapters kept as `kept` says (kept_tag_args), index at the front.
// `picture_args` (see PictureAdjust) follow the video codec's options.
QStringList mute_video_command(const QString &tool, const QString &video, const QString &out,
                               bool compat, const QStringList &picture_args = {},
                               const KeptTags &kept = {});

// Makes the silent copy of `video_path` at `target` through the video jobs'
// sequence (VideoJob::run), with the texts "静音完成（优先保真|兼容重编码）：" and
// "静音失败（优先保真 copy 出错|兼容重编码出错）：". A video that cannot be read
// reaches the tool, which fails on it.
JobResult mute_video_one(const MediaPath &video_path, const OutputTarget &target,
                         const MuteOptions &options);

} // namespace avbatch
