#pragma once

// The About box that F1 shows: the program's name and version, the FFmpeg
// tool it uses (or that none was found) and the places where it looks for one.

#include "media_ops/ffmpeg_tool.h"

#include <QString>

namespace avbatch {

inline constexpr const char *ABOUT_TITLE = "关于";

// The box's plain text. Runs the located tool once with "-version" for the
// first line of its answer.
QString about_text(const ToolPlaces &places = ToolPlaces::current());

} // namespace avbatch
