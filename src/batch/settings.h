#pragma once

// The window keeps its settings as text; a command reads them once, when it
// plans a batch. A number that does not parse falls back to its default
// without a word.

#include "media_files/media_path.h"

#include <QString>

namespace avbatch {

inline constexpr int DEFAULT_SAMPLE_RATE = 44100;
inline constexpr double DEFAULT_FADE_OUT_SEC = 1.5;
// What the window's fields hold when it opens.
inline constexpr const char *DEFAULT_EXTRACT_FMT = "mp3";
inline constexpr const char *DEFAULT_BITRATE = "192k";

// The output folder text, trimmed; an empty text names the current folder.
MediaPath read_out_dir(const QString &text);

// The format, trimmed and lower-cased ("mp3", "wav").
QString read_extract_fmt(const QString &text);

// A decimal whole number (a leading sign allowed), else 44100.
int read_samplerate(const QString &text);

// A decimal number, fractions allowed, else 1.5. Zero and negative numbers
// pass unchanged (they mean no fade).
double read_fade_out(const QString &text);

// The video output mode of the window's label: "compat" for a label that
// begins with "兼容", otherwise "fidelity".
QString read_video_mode(const QString &label);

} // namespace avbatch
