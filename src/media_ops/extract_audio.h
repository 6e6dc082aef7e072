#pragma once

// The extraction job: the audio track of one video written to an MP3 or WAV
// file in the output folder.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/temp_output.h"

#include <QString>

namespace avbatch {

// Writes the first audio track of `video_path` to `target` (its folder
// created when missing) and moves the finished file there as
// `target.if_exists` says. Done: "提取完成：<output name>". Skipped, writing
// nothing: "跳过（无音轨）：<video name>" for a video without an audio track,
// and skipped_taken_text() for a target that skips at start.
// WAV gives 16-bit PCM and ignores the bitrate; MP3 takes the bitrate
// (encoder_bitrate). The file appears only when complete. Throws
// std::runtime_error with a Chinese message naming the file and the reason
// for every failure, including a bitrate or rate the encoder refuses.
JobResult extract_audio_one(const MediaPath &video_path, const OutputTarget &target,
                            const ExtractOptions &options);

// The bitrate text of the window as the encoder takes it: empty stays empty
// (the encoder's default), "192k", "1.5M" and "128000" stay as they are,
// and a bare number below 1000 means kbit/s ("192" -> "192k"). Anything
// else ("abc", "-5", "0") throws std::runtime_error with a Chinese message
// that names the entry.
QString encoder_bitrate(const QString &text);

} // namespace avbatch
