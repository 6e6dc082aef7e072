#pragma once

#include <QString>

class QWidget;

namespace avbatch {

// Named looks of the window. Each widget carries its look's name in the
// dynamic property "avStyle"; one style sheet on the window selects on it.
inline constexpr const char *STYLE_PROPERTY = "avStyle";

void set_style_name(QWidget *w, const char *name);

// The style sheet for the five named looks (Blue.TFrame, Blue.TLabel,
// Blue.Card.TFrame, Blue.Card.TLabel, Blue.TButton), the lists and the log.
QString window_style_sheet();

} // namespace avbatch
