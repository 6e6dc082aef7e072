#pragma once

// The command line of avbatch-cli: one of three commands, its options and
// its inputs. Option names are English; every text shown is Chinese.

#include "media_ops/job_options.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace avbatch::cli {

enum class Command { Extract, Mute, Replace, Normalize, Run };

// One share of a batch spread over several machines: the jobs at positions
// k, k + n, k + 2n, ... (counted from 1) of the whole plan.
struct Shard {
  int k = 1;
  int n = 1;
  // Whether the job at `index` (counted from 0) belongs to this share.
  bool takes(std::size_t index) const { return index % std::size_t(n) == std::size_t(k - 1); }
};

// Lowest and highest --workers.
inline constexpr int MIN_WORKERS = 1;
inline constexpr int MAX_WORKERS = 16;

struct CliOptions {
  Command command = Command::Extract;
  QStringList inputs; // videos: files and folders
  QStringList audios; // replace: --audio, files and folders
  QString plan_file;  // run: the plan file written by --plan --json
  std::optional<QString> out_dir;
  // The numbers in the ranges of media_ops/setting_ranges.h; the bitrate as
  // given (it is checked in ffmpeg's notation when read).
  AudioFormat format = DEFAULT_AUDIO_FORMAT;
  bool all_tracks = false; // extract: one file per audio stream
  QString bitrate;
  int sample_rate = DEFAULT_SAMPLE_RATE;
  double fade_out_sec = DEFAULT_FADE_OUT_SEC;
  VideoMode mode = DEFAULT_VIDEO_MODE;
  bool cycle = false;
  bool random = false;
  // replace: --pair-by-name, each video with the same-named audio file.
  bool by_name = false;
  // replace: --pairs, the pairing table (CSV); then --audio is not needed
  // and the videos are the table's unless inputs are given.
  QString pairs_file;
  std::optional<std::uint64_t> seed;
  int workers = 4;
  bool plan_only = false;
  bool json = false;
  // Only failed jobs and the summary are written (-q, --quiet).
  bool quiet = false;
  std::optional<Shard> shard;
  // replace: all of them; extract: the loudness only.
  SoundOptions sound;
  // A job whose output is already there, finished, is skipped (a batch run
  // again after a crash).
  bool skip_existing = false;
  // Each output takes its source's modification time (--keep-dates).
  bool keep_dates = false;
  // A video found in a subfolder of an input folder is written to the same
  // subfolder of the output folder (--keep-tree).
  bool keep_tree = false;
  // extract: the recording's location is kept in the audio file too.
  bool keep_location = false;
  // replace: the video's own streams kept, the new sound one more track.
  AddedTrack added_track;
};

// What the command line asks for.
struct ParsedCommandLine {
  enum class Kind { Run, Help, Version, UsageError };
  Kind kind = Kind::UsageError;
  CliOptions options; // Run
  QString text;       // Help: the help text; UsageError: the message
};

// `args` as QCoreApplication::arguments() gives them, the program first.
ParsedCommandLine parse_command_line(const QStringList &args);

// "avbatch-cli 0.2.0"
QString version_text();

} // namespace avbatch::cli
