#pragma once

#include <QIcon>

namespace avbatch {

// The program's icon, drawn from the SVG built into the program (the same
// file the desktop entry names). Rendering needs Qt's SVG support; where it
// is missing the icon is an empty one, without a word.
QIcon app_icon();

} // namespace avbatch
