#pragma once

// The window's look: one style sheet on the window, and a dynamic property on
// each widget naming the look it takes.

#include <QString>

class QWidget;

namespace avbatch {

// The looks a widget can take.
enum class Look {
  Frame,      // the window's light blue ground
  Label,      // text on that ground
  ErrorLabel, // text on that ground that tells of a failure
  Card,       // a lighter panel (the output row, the video list)
  CardLabel,  // text on a card
  Button,     // a blue button that lightens under the pointer and sinks when pressed
};

// The dynamic property that carries a widget's look; the sheet selects on it.
inline constexpr const char *LOOK_PROPERTY = "avLook";

void set_look(QWidget *w, Look look);

// The style sheet for the looks, the lists and the log.
QString window_style_sheet();

} // namespace avbatch
