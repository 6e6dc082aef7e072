#pragma once

// The extraction job: the audio track of one video written to an MP3 or WAV
// file in the output folder.

#include "media_files/media_path.h"
#include "media_ops/temp_output.h"

#include <QString>

#include <memory>
#include <optional>

namespace avbatch {

// Writes the first audio track of `video_path` to `out_dir` (created when
// missing) as the video's stem + "." + `fmt` in lower case, and returns
// "提取完成：<output name>", or "跳过（无音轨）：<video name>" when the video
// has no audio track (nothing is written then). "wav" gives 16-bit PCM and
// ignores `bitrate`; any other format takes `bitrate` (ffmpeg's notation,
// "192k") and the encoder its extension names. `samplerate` in Hz, 44100
// when absent or 0. The file carries the video's mark (output_mark.h): the
// same video and format give the same name, and this video's own earlier
// result there is replaced, while any other file under it is kept and the
// new one numbered on past it (see plan_extract_target); with `claims`, the
// name is claimed in the batch's claims, so two jobs of one batch never
// write one file. The file appears only when complete. Throws
// std::runtime_error with a Chinese message naming the output file and the
// reason for every failure, including a bitrate or rate the encoder refuses.
QString extract_audio_one(const MediaPath &video_path, const MediaPath &out_dir, const QString &fmt,
                          const QString &bitrate = QStringLiteral("192k"),
                          std::optional<int> samplerate = std::nullopt,
                          OutputClaims *claims = nullptr);

// Where the extraction of `video_path` writes, decided when a batch is
// planned: `plain` (the video's stem and the format's extension) or the
// first numbered name after it (see plan_out_audio_path) that no job of
// `claims` was given and that, with DiskCheck::Look, is free or holds this
// video's own earlier result, which the job replaces. With
// DiskCheck::AsIfEmpty names come from the plan alone and a job whose name
// is taken when it ends is skipped. Throws std::runtime_error when no name
// is free.
OutputTarget plan_extract_target(const MediaPath &video_path, const MediaPath &plain,
                                 const std::shared_ptr<OutputClaims> &claims,
                                 DiskCheck disk = DiskCheck::Look);

// The same job with its output decided when the batch was planned: writes to
// `target` (its folder created when missing), and moves the finished file
// there as `target.on_taken` says. With OnTaken::Keep and the name already
// taken, writes nothing and returns skipped_taken_text().
QString extract_audio_one(const MediaPath &video_path, const OutputTarget &target,
                          const QString &fmt, const QString &bitrate,
                          std::optional<int> samplerate);

// The bitrate text of the window as the encoder takes it: empty stays empty
// (the encoder's default), "192k", "1.5M" and "128000" stay as they are,
// and a bare number below 1000 means kbit/s ("192" -> "192k"). Anything
// else ("abc", "-5", "0") throws std::runtime_error with a Chinese message
// that names the entry.
QString encoder_bitrate(const QString &text);

// "跳过（输出文件 <output name> 已存在）：<video name>": a job planned not to
// write over anything found its name taken.
QString skipped_taken_text(const MediaPath &video_path, const MediaPath &output);

} // namespace avbatch
