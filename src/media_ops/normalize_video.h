#pragma once

// The loudness job: one video with every one of its sounds brought to one
// integrated loudness under a true-peak ceiling, the picture, subtitles,
// chapters and tags kept, written as an MP4 file.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/kept_tags.h"
#include "media_ops/temp_output.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace avbatch {

// The ffmpeg command that puts the first video stream of `video`, the first
// audio stream of each of `sounds` (in their order, each taking the tags of
// the video's audio stream at the same place, the first marked default) and
// the video's subtitle streams `subtitles` (indexes among its subtitle
// streams, converted to MP4's own text subtitles) into `out`. The sound is
// copied as it is; the picture copied or, with `compat`, re-encoded to H.264
// (libx264, preset medium, CRF 18, yuv420p), `picture_args` after the video
// codec's options; the tags and chapters kept as `kept` says; index at the
// front. Each input is read as media only (tool_input_args).
QStringList normalize_video_command(const QString &tool, const QString &video,
                                    const QStringList &sounds, const QList<int> &subtitles,
                                    const QString &out, bool compat,
                                    const QStringList &picture_args = {},
                                    const KeptTags &kept = {});

// The AAC bitrate a sound of `channels` channels is written at, from the
// bitrate its source states (0: none): the source's own, but at least 64 kb/s
// a channel (128k for stereo) and at most 160 kb/s a channel, 640 kb/s in
// all; 96 kb/s a channel when the source states none.
QString normalized_bitrate(long long source_bits_per_second, int channels);

// Subtitle codecs an MP4 file can hold once converted to its own text form.
bool subtitle_fits_mp4(const QString &codec);

// What a finished job's log line adds when it left out the subtitles of
// codecs `left_out`: nothing when there are none.
QString left_out_warning(const QStringList &left_out);

// Brings every sound of `video_path` to `options.loudness_lufs` (encoded once
// to AAC, measured in the file written, within 0.5 LU and at or below
// -1 dBTP where the material allows) and writes the video with them at
// `target` through the video jobs' sequence (VideoJob::run), with the texts
// "统一响度完成（优先保真|兼容重编码）：" and
// "统一响度失败（优先保真 mux 出错|兼容重编码出错）：". A video without sound
// is skipped ("跳过（无音轨）："). A sound that misses the target, and a
// subtitle stream MP4 cannot hold, end the done line with a warning.
JobResult normalize_video_one(const MediaPath &video_path, const OutputTarget &target,
                              const NormalizeOptions &options);

} // namespace avbatch
