#pragma once

// The settings each kind of job runs with, as typed values. The front ends
// read their texts into these once, when a batch is planned; a job never
// parses a text again. The defaults are the values both front ends start
// from (the window's fields, the command line's options).

#include "media_ops/sound_options.h"

#include <QList>
#include <QString>

#include <optional>

namespace avbatch {

// What the video jobs do with the picture.
enum class VideoMode {
  Fidelity, // copied as it is: fast, unchanged
  Compat,   // re-encoded to H.264: plays everywhere, slower
};

// The container and codec of an extracted audio file.
enum class AudioFormat {
  Mp3,
  Wav,
  Copy,   // the sound as it is, not decoded, in the container its codec fits
  Flac,   // lossless, smaller than WAV
  AsrWav, // 16 kHz mono 16-bit WAV, the form speech recognisers take
};

inline constexpr AudioFormat DEFAULT_AUDIO_FORMAT = AudioFormat::Mp3;
inline constexpr const char *DEFAULT_BITRATE = "192k";
inline constexpr int DEFAULT_SAMPLE_RATE = 44100;
// The rate of AudioFormat::AsrWav, the one speech recognisers are made for.
inline constexpr int ASR_SAMPLE_RATE = 16000;
inline constexpr VideoMode DEFAULT_VIDEO_MODE = VideoMode::Fidelity;
inline constexpr double DEFAULT_FADE_OUT_SEC = 1.5;
// A fade of this length, or any shorter, is no fade.
inline constexpr double NO_FADE = 0.0;

// "mp3", "wav", "copy", "flac", "asr-wav": the format's name, as the
// command line and the plan file give it.
QString audio_format_name(AudioFormat format);

// The format a name stands for, letter case and surrounding white space
// aside; nothing for any other name.
std::optional<AudioFormat> audio_format_named(const QString &name);

// Every format, in the order the front ends offer them (the default first).
QList<AudioFormat> audio_formats();

// The extension with its dot that a format's files get (".mp3", ".wav",
// ".flac"); nothing for Copy, whose extension follows the source's codec
// (copied_audio_extension).
std::optional<QString> audio_format_extension(AudioFormat format);

// Whether the bitrate setting means anything to the format (MP3 only), and
// the sample rate setting (MP3, WAV, FLAC; a copy keeps the source's rate and
// the speech form is always 16 kHz).
bool format_takes_bitrate(AudioFormat format);
bool format_takes_sample_rate(AudioFormat format);

struct ExtractOptions {
  AudioFormat format = DEFAULT_AUDIO_FORMAT;
  // In ffmpeg's notation ("192k"), checked by the job (encoder_bitrate) so
  // that a bad entry fails each job with its own log line. WAV ignores it.
  QString bitrate = QString::fromUtf8(DEFAULT_BITRATE);
  int sample_rate = DEFAULT_SAMPLE_RATE; // in Hz
  // The integrated loudness of the file in LUFS (clip::normalize_loudness);
  // absent: the track as it is.
  std::optional<double> loudness_lufs = std::nullopt;
  // With a loudness: the written file measured into JobResult::loudness.
  bool measure_loudness = false;
  // The file also carries where the video was recorded (its location tag),
  // which is otherwise left out of audio files.
  bool keep_location = false;
  // The output takes its source's modification time.
  bool keep_dates = false;
  // Every audio stream of the video to a file of its own (one job each),
  // named by its number from 1 and its language.
  bool all_tracks = false;
  // The audio stream this job writes, counted among the audio streams from
  // 0; absent: the one a player would choose.
  std::optional<int> track = std::nullopt;
};

struct MuteOptions {
  VideoMode mode = DEFAULT_VIDEO_MODE;
  bool keep_dates = false;
};

// What "统一响度" brings every sound of a video to, unless told otherwise.
inline constexpr double DEFAULT_NORMALIZE_LUFS = -14.0;

struct NormalizeOptions {
  VideoMode mode = DEFAULT_VIDEO_MODE;
  // Every audio stream's integrated loudness, in LUFS.
  double loudness_lufs = DEFAULT_NORMALIZE_LUFS;
  // The first sound measured before and after into JobResult::loudness_before
  // and JobResult::loudness.
  bool measure_loudness = false;
  bool keep_dates = false;
};

// The title the added track carries unless the user names it.
inline constexpr char DEFAULT_ADDED_TRACK_TITLE[] = "配乐";

// "保留原音轨（新增一条音轨）", --add-track: the output keeps every stream of
// the video and the new sound becomes one more audio track, the one players
// choose.
struct AddedTrack {
  bool on = false;
  QString title = QString::fromUtf8(DEFAULT_ADDED_TRACK_TITLE);
  // Its language (ISO 639-2, "chi", "eng"); empty: none is set.
  QString language;
};

// Whether `code` can be an added track's language: three ASCII letters, as
// ISO 639-2 writes them ("chi", "eng").
bool is_language_code(const QString &code);

struct ReplaceOptions {
  VideoMode mode = DEFAULT_VIDEO_MODE;
  // The new sound fades out over its last this many seconds; NO_FADE or
  // less, or a video no longer than this, has no fade.
  double fade_out_sec = DEFAULT_FADE_OUT_SEC;
  // What is done to the sound besides fitting it; all off: the plain job.
  SoundOptions sound = {};
  // With a loudness: the written file measured into JobResult::loudness.
  bool measure_loudness = false;
  bool keep_dates = false;
  AddedTrack added_track = {};
};

} // namespace avbatch
