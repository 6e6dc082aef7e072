#pragma once

// The window's settings as one typed value. The window reads its fields
// into it once, when a command runs: the texts become numbers, modes and
// paths there, at the edge, and nowhere after. A sample rate or fade-out
// that is not a number falls back to its default without a word (the rules
// of batch/settings.h).

#include "batch/planning.h"
#include "batch/settings.h"
#include "media_files/media_path.h"
#include "media_ops/job_options.h"
#include "media_ops/sound_options.h"

#include <QString>

#include <optional>

namespace avbatch {

struct WindowSettings {
  MediaPath out_dir;
  AudioFormat format = DEFAULT_AUDIO_FORMAT;
  bool all_tracks = false; // "所有音轨"
  // As typed; the jobs check it in ffmpeg's notation.
  QString bitrate = QString::fromUtf8(DEFAULT_BITRATE);
  int sample_rate = DEFAULT_SAMPLE_RATE;
  VideoMode mode = DEFAULT_VIDEO_MODE;
  double fade_out_sec = DEFAULT_FADE_OUT_SEC;
  bool cyclic = false;
  bool random = false;
  bool by_name = false; // "按文件名配对"
  // The pairing table imported with "导入配对表…", while it is in use.
  std::optional<PairTable> table = std::nullopt;
  // "保留原音轨（新增一条音轨）"
  bool add_track = false;
  bool open_when_done = true;
  FinishedOutputs finished = FinishedOutputs::Redo;
  bool keep_dates = false;
  // "保持子文件夹结构": outputs go to the subfolders their videos were found
  // in below the added folders (the commands collect them with the lists').
  bool keep_tree = false;
  // The "声音选项…" dialog's values, as the window remembers them.
  SoundOptions sound = {};

  // What each command plans with.
  ExtractSettings extract() const;
  MuteSettings mute() const;
  // The sound options' loudness, DEFAULT_NORMALIZE_LUFS when it is off.
  NormalizeSettings normalize() const;
  ReplaceSettings replace() const;

  bool operator==(const WindowSettings &) const = default;
};

} // namespace avbatch
