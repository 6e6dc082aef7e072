#pragma once

// The extraction job: the audio track of one video written to an MP3 or WAV
// file in the output folder.

#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/temp_output.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace avbatch {

// Where the extraction of `video_path` writes, decided when a batch is
// planned: `plain` (the video's stem and the format's extension) or the
// first numbered name after it (see plan_out_audio_path) that no job of
// `claims` was given and that, with DiskCheck::Look, is free or holds this
// job's own finished result (same video, same options, unchanged since:
// result_mark.h), which the job replaces. With DiskCheck::AsIfEmpty names come from the plan alone
// and a job whose name is taken is skipped. Throws std::runtime_error when no name is free.
OutputTarget plan_extract_target(const MediaPath &video_path, const MediaPath &plain,
                                 const ExtractOptions &options,
                                 const std::shared_ptr<OutputClaims> &claims,
                                 DiskCheck disk = DiskCheck::Look);

// Writes the audio track of `video_path` that a player would choose (with
// `options.track`, that one) to `target` (its folder
// created when missing) and moves the finished file there as
// `target.if_exists` says. Done: "提取完成：<output name>". Skipped, writing
// nothing: "跳过（无音轨）：<video name>" for a video without an audio track,
// and skip_at_start's result for a target that skips. WAV gives 16-bit PCM and
// ignores the bitrate; MP3 takes the bitrate (encoder_bitrate); FLAC is
// lossless at the sample rate; the speech form is 16 kHz mono 16-bit WAV.
// Copy writes the track's packets as they are (clip::SoundCopy) into the
// container the target's extension names (clip::copied_audio_extension) and
// fails, writing nothing, when that container cannot hold the codec
// (FailReason::SoundNotCopyable); it ignores the loudness. The file
// appears only when complete and as long as the video's sound (within
// LENGTH_TOLERANCE, written_length.h; else the job fails, FailReason::OutputIncomplete),
// sealed with the target's fingerprint. With a loudness
// in `options`, the track is brought to it as it is encoded
// (clip::encode_at_loudness), the log line ends with loudness_warning() when
// the file missed it, and its loudness is in the result when `options` asks. Throws
// std::runtime_error with a Chinese message naming the output file and the
// reason for every other failure, including a rate the encoder refuses. A
// bitrate it cannot take fails the job (FailReason::BadBitrate).
JobResult extract_audio_one(const MediaPath &video_path, const OutputTarget &target,
                            const ExtractOptions &options);

// A bitrate text the encoder cannot take; the message names the entry and
// ends where the front end's advice on the form follows (Advice::BitrateForm).
class InvalidBitrate : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The bitrate text of the window as the encoder takes it: empty stays empty
// (the encoder's default), "192k", "1.5M" and "128000" stay as they are,
// and a bare number below 1000 means kbit/s ("192" -> "192k"). Anything
// else ("abc", "-5", "0") throws InvalidBitrate.
QString encoder_bitrate(const QString &text);

// The bitrates in kbit/s that the MP3 encoder writes at `sample_rate`: those
// of MPEG-1 (32 to 320) from 32 kHz up, of MPEG-2 and 2.5 (8 to 160) below.
QList<int> mp3_bitrates(int sample_rate);

// Why `text` is no bitrate the MP3 encoder takes at `sample_rate` (it
// would quietly write another one): "应为 MP3 可用的比特率：32k、40k、…、320k",
// or nothing for one it takes and for an empty text (the encoder's default).
std::optional<QString> mp3_bitrate_problem(const QString &text, int sample_rate);

} // namespace avbatch
