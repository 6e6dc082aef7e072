#pragma once

// The settings of the three commands as the planner takes them. The front
// ends read their texts (the window's fields, the command line's option
// values) into these once, where the text is read: the window with the
// functions below, where a number that does not parse falls back to its
// default without a word; the command line against the ranges of
// media_ops/setting_ranges.h.

#include "batch/pair_table.h"
#include "batch/planning.h"
#include "media_files/media_path.h"
#include "media_ops/job_options.h"

#include <QString>

#include <optional>

namespace avbatch {

// The output folder text, trimmed; an empty text names the current folder.
MediaPath read_out_dir(const QString &text);

// The format named by the text: its name ("mp3", "wav", "copy", "flac",
// "asr-wav") or its label in the window (audio_format_label), letter case
// and white space aside; MP3 for any other text.
AudioFormat read_audio_format(const QString &text);

// The window's words for a format: "mp3", "wav", "原始格式（不转码）", "flac",
// "语音识别 WAV（16 kHz 单声道）".
QString audio_format_label(AudioFormat format);

// A decimal whole number other than 0 (a leading sign allowed), else 44100.
int read_samplerate(const QString &text);

// A decimal number, fractions allowed, else 1.5. Zero and negative numbers
// pass unchanged (they mean no fade).
double read_fade_out(const QString &text);

// The video output mode of the window's label: compat for a label that
// begins with "兼容", otherwise fidelity.
VideoMode read_video_mode(const QString &label);

// The settings of each command. The output folder is its text (an empty
// text names the current folder: read_out_dir); the bitrate is the text
// given, checked in ffmpeg's notation by each job. `measure_loudness`: the
// jobs that bring their output to a loudness measure the written file into
// their results (the command line's --json reports it). `finished`:
// "跳过已完成", --skip-existing. `keep_dates`: "保留文件日期", --keep-dates;
// `keep_location`: --keep-location.
struct ExtractSettings {
  QString out_dir;
  AudioFormat format = DEFAULT_AUDIO_FORMAT;
  QString bitrate = QString::fromUtf8(DEFAULT_BITRATE);
  int sample_rate = DEFAULT_SAMPLE_RATE;
  std::optional<double> loudness_lufs = std::nullopt;
  bool measure_loudness = false;
  FinishedOutputs finished = FinishedOutputs::Redo;
  bool keep_location = false;
  bool keep_dates = false;
  // "所有音轨", --all-tracks: one file per audio stream.
  bool all_tracks = false;
};

struct MuteSettings {
  QString out_dir;
  VideoMode mode = DEFAULT_VIDEO_MODE;
  FinishedOutputs finished = FinishedOutputs::Redo;
  bool keep_dates = false;
};

struct NormalizeSettings {
  QString out_dir;
  VideoMode mode = DEFAULT_VIDEO_MODE;
  double loudness_lufs = DEFAULT_NORMALIZE_LUFS;
  bool measure_loudness = false;
  FinishedOutputs finished = FinishedOutputs::Redo;
  bool keep_dates = false;
};

struct ReplaceSettings {
  QString out_dir;
  double fade_out_sec = DEFAULT_FADE_OUT_SEC;
  VideoMode mode = DEFAULT_VIDEO_MODE;
  bool random = false;
  bool cyclic = false;
  // "按文件名配对", --pair-by-name: before random and cyclic pairing.
  bool by_name = false;
  // A pairing table (--pairs, "导入配对表…"): before every other rule. The
  // listed videos it names take its audio files, start points and gains.
  std::optional<PairTable> table = std::nullopt;
  SoundOptions sound = {};
  bool measure_loudness = false;
  FinishedOutputs finished = FinishedOutputs::Redo;
  bool keep_dates = false;
  AddedTrack added_track = {};
};

// The options of the jobs (the bitrate trimmed).
ExtractOptions read_extract_options(const ExtractSettings &s);
MuteOptions read_mute_options(const MuteSettings &s);
NormalizeOptions read_normalize_options(const NormalizeSettings &s);
ReplaceOptions read_replace_options(const ReplaceSettings &s);

} // namespace avbatch
