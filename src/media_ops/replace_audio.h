#pragma once

// The replacement job: one video with a new audio track, assembled from
// audio files and fitted to the video's length, written as an MP4 file.

#include "media_files/media_path.h"
#include "media_ops/clip/audio_clip.h"
#include "media_ops/clip/loudness.h"
#include "media_ops/job_options.h"
#include "media_ops/job_result.h"
#include "media_ops/kept_tags.h"
#include "media_ops/temp_output.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace avbatch {

// The ffmpeg command that puts the first video stream of `video` and the
// first audio stream of `audio` into `out`, the audio encoded to AAC (or,
// with `copy_audio`, copied as it is) and the output ending with the shorter
// stream, index at the front. Each input is
// read as media only (tool_input_args). The video stream is copied
// unchanged, or with `compat` re-encoded to H.264 (libx264, preset medium,
// CRF 18, yuv420p).
// `picture_args` (see PictureAdjust) follow the video codec's options. The
// video's tags and chapters are kept, and its sound's language given to the
// new sound, as `kept` says (kept_tag_args).
QStringList replace_audio_command(const QString &tool, const QString &video, const QString &audio,
                                  const QString &out, bool compat,
                                  const QStringList &picture_args = {}, bool copy_audio = false,
                                  const KeptTags &kept = {});

// What of a video's own streams an MP4 that adds a track to them keeps.
struct KeptStreams {
  int sounds = 0;       // every audio stream is kept
  QList<int> reencoded; // those MP4 cannot hold as they are: encoded again
  QList<int> lossless;  // those of them that lose nothing: ALAC, not AAC
  QList<int> channels;  // each sound's channels, 0 when unknown
  QStringList titles;   // each sound's title, empty when it has none
  QList<int> subtitles; // the subtitle streams kept, as MP4's timed text
  QStringList left_out; // the codecs of those left out (pictures of text)
};
KeptStreams kept_streams_of(const clip::VideoInfo &source);

// The ffmpeg command that keeps the first picture of `video`, every one of
// its sounds (copied; where MP4 cannot hold one as it is, ALAC for a sound
// that loses nothing (PCM, FLAC, TrueHD) and AAC at 64 kbit/s a channel for
// the others), its subtitles of text (as mov_text), tags and chapters, and adds
// the first audio stream of `audio` as the last audio track (AAC, or copied
// with `copy_audio`): the one players choose (the video's own lose their
// default mark), titled and with the language `track` gives. A title is
// written as the track's handler name too, the name MP4 keeps and players
// show (the muxer drops a stream's title), for the video's own sounds as
// well. The picture as in replace_audio_command. Nothing is cut: every kept stream lasts as long
// as it did.
QStringList add_track_command(const QString &tool, const QString &video, const QString &audio,
                              const QString &out, bool compat, const QStringList &picture_args,
                              bool copy_audio, const KeptTags &kept, const KeptStreams &streams,
                              const AddedTrack &track);

// A fresh name for the job's temporary audio file in `out_dir`: the video's
// stem + "_tmp_audio_" + the first 8 hexadecimal digits (lower case) of a
// new random UUID + ".m4a"; when that name is longer than 255 bytes,
// "avbatch_tmp_audio_" + those digits + ".m4a". Touches nothing on disk.
MediaPath temp_audio_path(const MediaPath &video_path, const MediaPath &out_dir);

// The job's audio stage: the audio files assembled for a video of
// `duration` seconds, faded out over the last `options.fade_out_sec` seconds
// when that is above NO_FADE and shorter than the video, and encoded to AAC
// 192k 44100 Hz at `temp_audio` (written there directly). With any of
// `options.sound` on, the sound is replacement_sound() of these, with `own`
// as the video's own sound (null for a video without one), written by
// encode_replacement_sound, whose measurement of the file it gives. A
// failure names `shown_path` (the job's output) when given, else `temp_audio`.
std::optional<clip::Loudness> write_audio_bed(const QList<MediaPath> &audio_paths, double duration,
                                              const ReplaceOptions &options,
                                              const MediaPath &temp_audio,
                                              const QString &shown_path = {},
                                              const clip::ClipPtr &own = nullptr);

// Gives `video_path` the audio of `audio_paths` (see audio_bed)
// through the video jobs' sequence (VideoJob::run), with the texts
// "替换完成（优先保真|兼容重编码）：" and "替换失败（优先保真 mux 出错|兼容重编码出错）：".
// Before the tool runs, the audio is fitted to the video's duration, faded
// out as `options` says, and encoded (AAC, 192k, 44100 Hz) to a temporary
// audio file beside the output; one run of ffmpeg then copies the picture
// (or, in compat mode, re-encodes it) and adds that audio. A video that
// states no duration above 0 is skipped, "跳过（时长异常）：<video name>",
// writing nothing. The temporary audio file is removed after the run,
// except after a failed run in fidelity mode (and when the job fails before
// the run). With any of `options.sound` on, the audio stage keeps, ducks,
// fades and normalises as they say (replacement_sound), and the tool copies
// the temporary audio instead of encoding it again, so the output holds the
// sound as it was measured; the log text ends with loudness_warning() when
// that sound missed its loudness or ceiling, and with a loudness and
// `options.measure_loudness` the written output is measured into the result.
// Throws std::runtime_error besides when the video or an audio file cannot
// be read ("未选择音频文件。" for an empty list) or the encoding fails.
JobResult replace_audio_one(const MediaPath &video_path, const QList<MediaPath> &audio_paths,
                            const OutputTarget &target, const ReplaceOptions &options);

} // namespace avbatch
