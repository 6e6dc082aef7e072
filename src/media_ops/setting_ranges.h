#pragma once

// The range of every number a user sets. The command line refuses a value
// outside it, the sound options dialog's spin boxes end where it ends, and a
// remembered value outside it reads as the setting's default: one table, so
// that the front ends never disagree on what a setting takes.

namespace avbatch {

struct SettingRange {
  double min;
  double max;
  // A spin box's step, and the digits after the point it shows and a value
  // may have: none for whole numbers.
  double step;
  int decimals;

  // Not a number lies in no range.
  constexpr bool contains(double value) const { return value >= min && value <= max; }
};

// The gains of the video's own sound and of the music, in dB: from nearly
// silent to a quiet recording brought up to full level.
inline constexpr SettingRange ORIGINAL_GAIN_DB_RANGE{-60, 24, 1, 1};
inline constexpr SettingRange MUSIC_GAIN_DB_RANGE{-60, 24, 1, 1};

// Loudness targets in LUFS: from quiet broadcast to loud masters.
inline constexpr SettingRange LOUDNESS_LUFS_RANGE{-70, -5, 1, 1};

// The music's fade-in and where its first play starts, in seconds: up to an
// hour, longer than any intro or fade a video needs.
inline constexpr SettingRange FADE_IN_SEC_RANGE{0, 3600, 0.5, 1};
inline constexpr SettingRange START_SEC_RANGE{0, 3600, 1, 1};

// The fade-out at the end of the new sound, in seconds; 0 is no fade.
inline constexpr SettingRange FADE_OUT_SEC_RANGE{0, 3600, 0.5, 1};

// An extracted file's sample rate in Hz: from telephone sound to studio
// masters.
inline constexpr SettingRange SAMPLE_RATE_HZ_RANGE{8000, 192000, 1, 0};

} // namespace avbatch
