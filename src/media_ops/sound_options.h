#pragma once

// What the replacement and extraction jobs may do to the sound besides
// fitting it to the video: keep the video's own sound under the music, duck
// the music while that sound is heard, bring the result to a loudness, fade
// the music in, and start it later in its file. Everything off is the plain
// job.

#include <QString>

#include <optional>

namespace avbatch {

enum class Ducking { Off, Light, Medium, Strong };

// How far each level lowers the music, in dB: 0, 4, 8 and 14.
double ducking_depth_db(Ducking ducking);

// "off", "light", "medium", "strong": the command line's names.
QString ducking_name(Ducking ducking);
std::optional<Ducking> ducking_from_name(const QString &name);

// The music's gain under the video's own sound when none is given.
inline constexpr double DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB = -12;

// The loudness targets offered by name, in LUFS: short-video platforms,
// a quieter one, broadcast. Any target in LOUDNESS_LUFS_RANGE
// (setting_ranges.h) may be given.
inline constexpr double LOUDNESS_TARGETS_LUFS[] = {-14, -16, -23};

struct SoundOptions {
  // Mix the video's own sound with the music instead of dropping it.
  bool keep_original = false;
  double original_gain_db = 0;
  // Absent: DEFAULT_MUSIC_GAIN_UNDER_ORIGINAL_DB when the own sound is mixed
  // in, 0 otherwise.
  std::optional<double> music_gain_db = std::nullopt;
  // Only with the own sound kept.
  Ducking ducking = Ducking::Off;
  // The integrated loudness of the result in LUFS; absent: left as it is.
  std::optional<double> loudness_lufs = std::nullopt;
  double fade_in_sec = 0;
  // Where each audio file's first play starts, in seconds.
  double start_sec = 0;

  // Whether any option changes the sound (the own sound's gain and the
  // ducking change nothing unless the own sound is kept). Then the
  // replacement's tool copies the audio it is given instead of encoding it a
  // second time.
  bool any() const;
  bool operator==(const SoundOptions &) const = default;
};

} // namespace avbatch
