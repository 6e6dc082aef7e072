#pragma once

// The replacement job: one video with a new audio track, assembled from
// audio files and fitted to the video's length, written as an MP4 file.

#include "media_files/media_path.h"
#include "media_ops/temp_output.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace avbatch {

// The ffmpeg command that puts the first video stream of `video` and the
// first audio stream of `audio` into `out`, the audio encoded to AAC and the
// output ending with the shorter stream, index at the front. Each input is
// read as media only (tool_input_args). The video stream is copied
// unchanged, or with `compat` re-encoded to H.264 (libx264, preset medium,
// CRF 18, yuv420p): 32 elements with `compat`, 26 without.
// `picture_args` (see PictureAdjust) follow the video codec's options.
QStringList replace_audio_command(const QString &tool, const QString &video, const QString &audio,
                                  const QString &out, bool compat,
                                  const QStringList &picture_args = {});

// A fresh name for the job's temporary audio file in `out_dir`: the video's
// stem + "_tmp_audio_" + the first 8 hexadecimal digits (lower case) of a
// new random UUID + ".m4a"; when that name is longer than 255 bytes,
// "avbatch_tmp_audio_" + those digits + ".m4a". Touches nothing on disk.
MediaPath _temp_audio_path(const MediaPath &video_path, const MediaPath &out_dir);

// The job's audio stage: the audio files assembled for a video of
// `duration` seconds, faded out over its last `fade_out_sec` seconds when
// that is positive and shorter than the video, and encoded to AAC 192k
// 44100 Hz at `temp_audio` (written there directly). A failure names
// `shown_path` (the job's output) when given, else `temp_audio`.
void _write_audio_bed(const QList<MediaPath> &audio_paths, double duration,
                      std::optional<double> fade_out_sec, const MediaPath &temp_audio,
                      const QString &shown_path = {});

// Gives `video_path` the audio of `audio_paths` (see _concat_or_loop_audios)
// and writes it to `out_dir` (created when missing), named by
// build_out_video_path with "_replace_audio" and ".mp4". The audio is fitted
// to the video's duration, faded out over its last `fade_out_sec` seconds
// when that is set, above 0 and shorter than the video, and encoded (AAC,
// 192k, 44100 Hz) to a temporary audio file beside the output; then one run
// of ffmpeg copies the picture (or, in compat mode, re-encodes it) and adds
// that audio. Returns the result text:
// - "跳过（时长异常）：<video name>" when the video states no duration above 0
//   (nothing is written);
// - "替换完成（兼容重编码|优先保真）：<output name>" on success;
// - in fidelity mode, for a picture that MP4 cannot hold as it is, at once
//   and writing nothing: the failure text below with the reason in Chinese
//   as its error tail;
// - on a non-zero exit status of the tool, "替换失败（兼容重编码出错|优先保真
//   mux 出错）：<video name>", the error tail and, in fidelity mode, the
//   advice line.
// The tool writes to a temporary name that becomes the output only on
// success, so a failed run leaves no output file. The temporary audio file
// is removed after the run, except after a failed run in fidelity mode (and
// when the job fails before the run). `mode`: "compat" (or any text that
// begins so, letter case aside) re-encodes, any other copies. With `claims`,
// the output name is claimed in the batch's claims. Throws
// std::runtime_error for every other failure: the folder, the name, the
// video or an audio file that cannot be read ("未选择音频文件。" for an empty
// list), the encoding, or a tool that cannot be started.
QString replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                          const MediaPath &out_dir, std::optional<double> fade_out_sec = 1.5,
                          const QString &mode = QStringLiteral("fidelity"),
                          OutputClaims *claims = nullptr);

// The same job with its output decided when the batch was planned (see
// extract_audio_one with a target). The temporary audio file goes to the
// target's folder.
QString replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                          const OutputTarget &target, std::optional<double> fade_out_sec,
                          const QString &mode);

} // namespace avbatch
